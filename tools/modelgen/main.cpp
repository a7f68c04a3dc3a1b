// modelgen OUTDIR [--seed N] [--only NAME] [--fitted LIST]: writes the game's models as
// OUTDIR/<name>.glb; with --fitted, also OUTDIR/fitted.glb of the parts LIST names.
// The same seed always writes the same bytes, so the build's output can be compared and cached.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "models.hpp"

// Exits with 2 for bad arguments or an unknown model name, 1 when a folder, list or output file
// fails, and 0 otherwise.
int main(int argc, char** argv) {
    std::string out, only, fittedList;
    uint64_t seed = 24;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        // A flag that comes last, with no value after it, fails this test and ends at the usage
        // message, since a leading dash also keeps it from being taken as OUTDIR.
        if (a == "--seed" && i + 1 < argc) {
            char* end = nullptr;
            seed = std::strtoull(argv[++i], &end, 10);
            // Parsing stops at the first character that is not a digit, so "12x" leaves end on the
            // x and is refused.
            if (!end || *end) {
                std::fprintf(stderr, "modelgen: --seed wants a whole number, not \"%s\"\n", argv[i]);
                return 2;
            }
        } else if (a == "--fitted" && i + 1 < argc) {
            fittedList = argv[++i];
        } else if (a == "--only" && i + 1 < argc) {
            only = argv[++i];
        } else if (out.empty() && !a.empty() && a[0] != '-') {
            out = a;
        } else {
            std::fprintf(stderr, "usage: modelgen OUTDIR [--seed N] [--only NAME] [--fitted LIST]\n");
            return 2;
        }
    }
    if (out.empty()) {
        std::fprintf(stderr, "usage: modelgen OUTDIR [--seed N] [--only NAME] [--fitted LIST]\n");
        return 2;
    }
    std::error_code ec;
    std::filesystem::create_directories(out, ec);
    if (ec) {
        std::fprintf(stderr, "modelgen: %s: %s\n", out.c_str(), ec.message().c_str());
        return 1;
    }
    bool found = only.empty();
    for (const mg::ModelInfo& info : mg::allModels()) {
        if (!only.empty() && only != info.file) continue;
        found = true;
        // Each model gets the seed itself, not a state carried on from the model before.
        const mg::Model m = info.build(seed);
        std::string err;
        const std::string path = out + "/" + info.file + ".glb";
        if (!mg::writeGlb(m, path, &err)) {
            std::fprintf(stderr, "modelgen: %s\n", err.c_str());
            return 1;
        }
        std::printf("modelgen: %s (%zu nodes, %zu triangles)\n", path.c_str(), m.nodes.size(), m.triangles());
    }
    if (!fittedList.empty()) {
        const auto parts = mg::fittedParts(fittedList);
        if (parts.empty()) {
            std::fprintf(stderr, "modelgen: %s: no parts listed (or the file cannot be read)\n", fittedList.c_str());
            return 1;
        }
        // Parts are sorted into two outputs by the name fittedFile gives them, keeping their
        // listed order. Both files are written even when a group is empty, and --only has no
        // effect here.
        for (const char* file : {"fitted_boxes", "fitted_parts"}) {
            std::vector<std::string> group;
            for (const auto& p : parts)
                if (std::string(mg::fittedFile(p)) == file) group.push_back(p);
            const mg::Model m = mg::fitted(seed, group);
            std::string err;
            const std::string path = out + "/" + file + ".glb";
            if (!mg::writeGlb(m, path, &err)) {
                std::fprintf(stderr, "modelgen: %s\n", err.c_str());
                return 1;
            }
            std::printf("modelgen: %s (%zu nodes, %zu triangles)\n", path.c_str(), m.nodes.size(), m.triangles());
        }
    }
    // Checked last, so with an unknown --only name the fitted files are still written before the
    // exit code of 2.
    if (!found) {
        std::fprintf(stderr, "modelgen: no model named \"%s\"\n", only.c_str());
        return 2;
    }
    return 0;
}
