#include "warden/stuff_func_wali.hpp"

#include "warden/refs.hpp"

void Stuff_FuncWali::Stuff_Finaly() { warden::controller().Stuff_Fun(a, obj); }

void Stuff_FuncWali::describe(ds::ClassInfo<Stuff_FuncWali>& c) {
    c.field("a", &Stuff_FuncWali::a).field("obj", &Stuff_FuncWali::obj).method("Stuff_Finaly", &Stuff_FuncWali::Stuff_Finaly);
}
DS_REGISTER(Stuff_FuncWali)
