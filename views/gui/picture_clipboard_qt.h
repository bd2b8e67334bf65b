#pragma once
// The system clipboard as the picture clipboard of the view elements: a
// metafile travels as "image/x-emf" bytes, a bitmap as the clipboard's image
// (read back as a 24-bit BMP file).

// Installs the system clipboard as picture_clipboard_service().
void install_system_picture_clipboard();
