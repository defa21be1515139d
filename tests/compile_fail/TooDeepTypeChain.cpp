// Must not compile: a component five types deep would be indexed under four of them only, and a
// find by its outermost base would miss it. The suite checks the compiler names the reason.
#include "platform/scene/Component.h"

namespace {
class Level1 : public engine::Component { TRIFORM_COMPONENT(Level1, engine::Component) };
class Level2 : public Level1 { TRIFORM_COMPONENT(Level2, Level1) };
class Level3 : public Level2 { TRIFORM_COMPONENT(Level3, Level2) };
class Level4 : public Level3 { TRIFORM_COMPONENT(Level4, Level3) };
class Level5 : public Level4 { TRIFORM_COMPONENT(Level5, Level4) };
} // namespace

const engine::TypeInfo& FourDeepIsFine() { return engine::TypeOf<Level4>(); }
const engine::TypeInfo& FiveDeepIsRefused() { return engine::TypeOf<Level5>(); }
