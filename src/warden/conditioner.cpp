#include "warden/conditioner.hpp"

void Conditioner::describe(ds::ClassInfo<Conditioner>&) {}
DS_REGISTER(Conditioner)
