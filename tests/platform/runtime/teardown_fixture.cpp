// Field tables of the teardown tests' components, so scene texts can name them.
#include "teardown_fixture.h"

#include "platform/scene/fields.h"

using namespace pb;
using namespace pb::test::teardown;

PB_COMPONENT(MusicKeeper, Component) {}
PB_COMPONENT(Leaver, Component) {}
PB_COMPONENT(Listener, Component) {}
PB_COMPONENT(Note, Component) { f.field("label", &Note::label); }
PB_COMPONENT(Spawner, Component) { f.field("what", &Spawner::what); }
PB_COMPONENT(Sequencer, Component) {}
