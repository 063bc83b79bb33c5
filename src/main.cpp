// Process entry: install the runtime's guards, then hand the main thread to the shell.
#include "lib/run.h"
#include "pane/fatal.h"

int main() {
  pane::install_process_guards();
  morvo::run();
}
