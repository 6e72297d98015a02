// The commands of the "file" menu, by item id.
#include "app/ids.h"
#include "app/main_window.h"

namespace karvo {

void MainWindow::runMenuCommand(int item) {
    switch (item) {
        case kMenuQuit:
            state().quitFlag = true;
            break;
        default:
            break;
    }
}

}  // namespace karvo
