#include "shell/qevmovie/qevmovie.h"

#include "console/console.h"
#include "fight/tuning.h"

namespace shell {
namespace {

// One turn of the logo, shown quickly.
const unsigned char* const turning[] = {
    qev0,  qev2,  qev4,  qev6,  qev8,  qev9,  qev11, qev13, qev15,
    qev17, qev19, qev21, qev23, qev25, qev26, qev28, qev30, qev32,
};
// "studios" typed under the front view, one letter a picture.
const unsigned char* const typing[] = {
    qevs, qevst, qevstu, qevstud, qevstudi, qevstudio, qevstudios,
};

}  // namespace

// The pacing is the pictures' repeat counts alone, and no key is read before
// the last one is up: the animation cannot be skipped.
void qevmovie() {
  console::init_graph();
  fight::temp = 150;
  for (const unsigned char* p : turning) console::disp_bmp(p, 0, fight::temp);
  fight::temp = 500;
  console::disp_bmp(qev0, 0, fight::temp);
  fight::temp = 250;
  for (const unsigned char* p : typing) console::disp_bmp(p, 0, fight::temp);
  console::waitkey();
}

}  // namespace shell
