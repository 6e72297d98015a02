// Saves two pictures in turn to autosave.ast of the current folder, for ever, through the
// program's own save; the fault test kills it at random moments.
#include "files/project_file.h"
#include "test_support.h"

int main() {
    const auto a = karvo::test::PictureA();
    const auto b = karvo::test::PictureB();
    for (bool first = true;; first = !first)
        karvo::SaveProject(karvo::AutosavePath(), first ? *a : *b);
}
