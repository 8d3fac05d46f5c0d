// ambrix: the window program.

#include "gui/app/start_up.h"

int main(int argc, char** argv) {
  return ambrix::RunAmbrix(argc, argv);
}
