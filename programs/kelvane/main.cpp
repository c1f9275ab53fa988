// The kelvane program: the form stream it carries and the run its handler performs.
#include "app/umain.h"

int main(int argc, char** argv) {
  umain::ProgramMain(argc, argv, umain::KelvaneRun);
}
