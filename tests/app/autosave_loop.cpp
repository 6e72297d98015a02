// Saves two pictures in turn to autosave.ast of the current folder, for ever, through the
// program's own save; the fault test kills it at random moments.
#include <memory>

#include "files/project_file.h"

int main() {
    auto a = std::make_unique<karvo::Picture>();
    auto b = std::make_unique<karvo::Picture>();
    for (karvo::Cell& c : a->cells()) c.step = 3;
    for (karvo::Cell& c : b->cells()) c.colourD = 0xFFFFFF;
    for (bool first = true;; first = !first)
        karvo::SaveProject(karvo::AutosavePath(), first ? *a : *b);
}
