// Looks at the X server for the smoke tests, so that they wait for what the program has done
// rather than for a fixed time:
//   x_look pixels WINDOW X Y WIDTH HEIGHT   how many colours (up to 9) a rectangle of the
//                                           window shows, and a hash of its pixels
//   x_look clipboard                        the window that owns the clipboard, 0 for none
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <set>

namespace {

int Pixels(Display* d, char** argv) {
    const Window w = std::strtoul(argv[0], nullptr, 0);
    const int x = std::atoi(argv[1]), y = std::atoi(argv[2]);
    const unsigned width = std::strtoul(argv[3], nullptr, 0);
    const unsigned height = std::strtoul(argv[4], nullptr, 0);
    XImage* image = XGetImage(d, w, x, y, width, height, AllPlanes, ZPixmap);
    if (!image) {
        std::fprintf(stderr, "x_look: window %s has no such rectangle\n", argv[0]);
        return 1;
    }
    std::uint64_t hash = 1469598103934665603ull;  // FNV-1a
    std::set<unsigned long> colours;
    for (unsigned row = 0; row < height; ++row) {
        for (unsigned column = 0; column < width; ++column) {
            const unsigned long pixel = XGetPixel(image, column, row);
            if (colours.size() < 9) colours.insert(pixel);
            for (int byte = 0; byte < 4; ++byte) {
                hash = (hash ^ ((pixel >> (8 * byte)) & 0xFF)) * 1099511628211ull;
            }
        }
    }
    XDestroyImage(image);
    std::printf("%zu %016llx\n", colours.size(), static_cast<unsigned long long>(hash));
    return 0;
}

// A window that has gone meanwhile is an error, not the end of this program.
int Quiet(Display*, XErrorEvent*) {
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    const bool pixels = argc == 7 && std::strcmp(argv[1], "pixels") == 0;
    const bool clipboard = argc == 2 && std::strcmp(argv[1], "clipboard") == 0;
    if (!pixels && !clipboard) {
        std::fprintf(stderr, "usage: x_look pixels WINDOW X Y WIDTH HEIGHT | x_look clipboard\n");
        return 2;
    }
    Display* d = XOpenDisplay(nullptr);
    if (!d) {
        std::fprintf(stderr, "x_look: no display\n");
        return 1;
    }
    XSetErrorHandler(Quiet);
    int status = 0;
    if (pixels) {
        status = Pixels(d, argv + 2);
    } else {
        const Atom name = XInternAtom(d, "CLIPBOARD", False);
        std::printf("%lu\n", static_cast<unsigned long>(XGetSelectionOwner(d, name)));
    }
    XCloseDisplay(d);
    return status;
}
