#pragma once

namespace K390
{
class InstController;

/** The jam a new user meets with --demo-jam: a rhythm machine playing its song on repeat and two
    recorders ready to record, added to the current Tool Set as the add strip would add them
    (nothing is added that the jam already has). Message thread; answers whether the rhythm
    machine plays. */
bool openDemoJam (InstController& controller);

} // namespace K390
