#!/usr/bin/env bash
# tools/clean_tree, the last stage of scripts/test and of CI, on a scratch repository: ignored build
# folders pass; a stray file, a changed tracked file or a deleted one fails and is named; with
# --since only what came after the listing counts.
set -uo pipefail
tool=$(realpath "$1")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
git init -q . && git config user.email t@example.invalid && git config user.name t
printf '/build*/\n' > .gitignore
echo kept > tracked.txt
git add . && git commit -qm start

fails=0
check() {  # check WANT-RC WHAT [ARGS...]: runs the tool and compares its exit status
  local want=$1 what=$2; shift 2
  out=$("$tool" "$@" 2>&1); rc=$?
  if [ "$rc" -ne "$want" ]; then echo "FAIL: $what: exit $rc, wanted $want"; echo "$out"; fails=$((fails + 1)); fi
}
says() {  # says TEXT WHAT: the last run's output holds TEXT
  case "$out" in *"$1"*) ;; *) echo "FAIL: $2: output lacks \"$1\":"; echo "$out"; fails=$((fails + 1)) ;; esac
}
lacks() {
  case "$out" in *"$1"*) echo "FAIL: $2: output names \"$1\":"; echo "$out"; fails=$((fails + 1)) ;; esac
}

check 0 "a clean clone"
mkdir -p build build-fuzz && echo x > build/a.log && echo y > build-fuzz/configure.log
check 0 "files in the ignored build folders"
echo log > build-fuzz.configure.log
check 1 "a log at the root"; says "build-fuzz.configure.log" "a log at the root"; says "summary: 1 path(s) left behind" "the count"
rm build-fuzz.configure.log
echo changed > tracked.txt
check 1 "a changed tracked file"; says "tracked.txt" "a changed tracked file"
git checkout -q tracked.txt && rm tracked.txt
check 1 "a deleted tracked file"; says "tracked.txt" "a deleted tracked file"
git checkout -q tracked.txt

# A work tree with edits of one's own: only what came after the listing counts.
echo mine > notes.txt
"$tool" --snapshot build/before
check 0 "only the edits listed before"  --since build/before
mkdir -p out2 && echo z > out2/screen.png
check 1 "a file after the listing" --since build/before; says "out2/screen.png" "a file after the listing"; lacks "notes.txt" "an edit listed before"
check 2 "a listing that does not exist" --since build/none

[ "$fails" -eq 0 ] && echo "clean_tree: every case held"
exit $(( fails > 0 ))
