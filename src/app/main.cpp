// The program's entry: everything happens in runEntryPoint.
#include "EntryPoint.h"
#include "RunExport.h"
#include "RunVelmaris.h"

int main(int argc, char** argv)
{
    EntryHooks hooks;
    hooks.runApplication = runVelmaris;
    hooks.runExport = runExport;
    return runEntryPoint(argc, argv, hooks);
}
