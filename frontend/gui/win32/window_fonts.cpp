/*
 * Creates the window's two fonts and reports which face GDI really uses for a font. The
 * calligraphic font comes from a search: EnumFontFamiliesExW calls a callback for candidate faces,
 * and the callback leaves its pick in a FaceSearch. An empty result means no match and sends the
 * caller on to its next choice. Created fonts belong to the caller, who frees them with
 * DeleteObject.
 */
#include "window_fonts.h"

#include <cwchar>
#include <string>

namespace varnel {
namespace {

// "华文行楷", a running-script face of the Chinese Windows editions.
constexpr wchar_t kRunningScriptFace[] = L"\u534E\u6587\u884C\u6977";
constexpr wchar_t kChanceryFace[] = L"Z003";

struct FaceSearch {
  std::wstring found;
};

int CALLBACK NoteFace(const LOGFONTW* font, const TEXTMETRICW*, DWORD, LPARAM context) {
  reinterpret_cast<FaceSearch*>(context)->found = font->lfFaceName;
  // Zero ends the enumeration, so the first match is kept.
  return 0;
}

int CALLBACK NoteScriptFace(const LOGFONTW* font, const TEXTMETRICW*, DWORD, LPARAM context) {
  // The family sits in the high four bits, the pitch in the low ones; returning 1 moves on to the
  // next face.
  if ((font->lfPitchAndFamily & 0xF0) != FF_SCRIPT) return 1;
  reinterpret_cast<FaceSearch*>(context)->found = font->lfFaceName;
  return 0;
}

// The installed face of that name, or with an empty name the first script face; empty when none.
std::wstring InstalledFace(const wchar_t* name, FONTENUMPROCW note) {
  LOGFONTW wanted = {};
  wanted.lfCharSet = DEFAULT_CHARSET;
  // Copies at most 31 characters; the zeroed struct supplies the terminator.
  wcsncpy(wanted.lfFaceName, name, LF_FACESIZE - 1);
  FaceSearch search;
  HDC screen = GetDC(nullptr);
  EnumFontFamiliesExW(screen, &wanted, note, reinterpret_cast<LPARAM>(&search), 0);
  ReleaseDC(nullptr, screen);
  return search.found;
}

HFONT CreateFace(const std::wstring& face, int pixel_height, int weight, BYTE char_set,
                 BYTE pitch_and_family, DWORD quality) {
  // A negative height asks for character height; a positive one would mean cell height, which
  // includes internal leading.
  return CreateFontW(-pixel_height, 0, 0, 0, weight, FALSE, FALSE, FALSE, char_set,
                     OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, quality, pitch_and_family,
                     face.c_str());
}

}  // namespace

HFONT CreateDialogFont(int pixel_height) {
  return CreateFace(L"MS Sans Serif", pixel_height, FW_NORMAL, DEFAULT_CHARSET,
                    VARIABLE_PITCH | FF_SWISS, NONANTIALIASED_QUALITY);
}

HFONT CreateCalligraphicFont(int pixel_height) {
  if (!InstalledFace(kRunningScriptFace, NoteFace).empty()) {
    return CreateFace(kRunningScriptFace, pixel_height, FW_BOLD, GB2312_CHARSET,
                      DEFAULT_PITCH | FF_SCRIPT, DEFAULT_QUALITY);
  }
  std::wstring face = InstalledFace(kChanceryFace, NoteFace);
  if (face.empty()) face = InstalledFace(L"", NoteScriptFace);
  // If face is still empty here, GDI chooses by the other attributes, FF_SCRIPT among them.
  return CreateFace(face, pixel_height, FW_BOLD, DEFAULT_CHARSET, DEFAULT_PITCH | FF_SCRIPT,
                    DEFAULT_QUALITY);
}

std::string FaceOf(HFONT font) {
  HDC screen = GetDC(nullptr);
  HGDIOBJ old = SelectObject(screen, font);
  char face[LF_FACESIZE] = {};
  GetTextFaceA(screen, LF_FACESIZE, face);
  SelectObject(screen, old);
  ReleaseDC(nullptr, screen);
  return face;
}

}  // namespace varnel
