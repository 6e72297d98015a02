// Saves two pictures in turn to autosave.ast of the current folder, for ever, through the
// program's own save; the fault test kills it at random moments. After each save it writes
// 'A' or 'B' (the picture just saved) to standard output, so the test knows a save has ended.
#include <fcntl.h>
#include <unistd.h>

#include "files/project_file.h"
#include "test_support.h"

int main() {
    // A report the test has not read yet must never hold the next save back.
    fcntl(STDOUT_FILENO, F_SETFL, fcntl(STDOUT_FILENO, F_GETFL) | O_NONBLOCK);
    const auto a = karvo::test::PictureA();
    const auto b = karvo::test::PictureB();
    for (bool first = true;; first = !first) {
        if (!karvo::SaveProject(karvo::AutosavePath(), first ? *a : *b)) continue;
        const char saved = first ? 'A' : 'B';
        [[maybe_unused]] const ssize_t n = write(STDOUT_FILENO, &saved, 1);
    }
}
