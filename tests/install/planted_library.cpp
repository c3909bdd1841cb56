// A library that someone planted in the folder a program is started from. If the program's
// loader ever picks it up, its constructor leaves a marker file in the current directory.
#include <fcntl.h>
#include <unistd.h>

__attribute__((constructor)) static void LeaveMarker() {
  int marker = open("planted-library-ran", O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (marker >= 0) close(marker);
}
