#pragma once
// A process that holds keys writes no core file.
//
// The script, log and VERIFY keys sit in memory during every card action; a
// crash with core dumps enabled would copy them into a file that outlives the
// run. As key-holding tools do (ssh-agent, gpg-agent), the process sets its
// core size limit to 0 and marks itself not dumpable, which also keeps other
// processes of the same user from attaching to read its memory.
namespace Tavro {

// Returns false when either step failed (the run goes on: it is a hardening).
bool DisableCoreDumps();

}  // namespace Tavro
