// The draped image as the GL texture the view binds (run under Xvfb): the image's top row is
// the texture's first row, which texture coordinate v = 0 addresses.
#include <gtest/gtest.h>

#include <GL/gl.h>

#include <QImage>
#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <vector>

#include "workspace/view/Texturas.h"

namespace {

// Reads back level 0 of texture id as tightly packed RGBA bytes, w * h * 4 long. Pack alignment 1
// stops rows being padded, so pixel (x, y) starts at byte (y * w + x) * 4; for a 3-wide texture,
// (2, 1) starts at byte 20. The texture stays bound afterwards.
std::vector<uint8_t> LeTextura(uint32_t id, int w, int h) {
  std::vector<uint8_t> rgba(size_t(w) * h * 4);
  glBindTexture(GL_TEXTURE_2D, id);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
  return rgba;
}

// An offscreen surface gives the current context that uploads need. The texture registry is
// cleared at both ends, so nothing from another test can answer for index 0 or 1. Replacing image
// 1 must keep the same id but upload the new pixels.
TEST(TexturesGL, TopRowFirstAndUploadedAgainWhenReplaced) {
  QOffscreenSurface surface;
  surface.create();
  QOpenGLContext ctx;
  ASSERT_TRUE(ctx.create()) << "no OpenGL on this display";
  ASSERT_TRUE(ctx.makeCurrent(&surface));
  texturas::LimparImagensTextura();
  EXPECT_EQ(texturas::TexturaDaImagem(0), 0u);  // no image yet

  QImage img(3, 2, QImage::Format_RGB32);
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 3; ++x) img.setPixel(x, y, qRgb(x * 100, y * 200, 9));
  texturas::DefinirImagemTextura(1, img);
  EXPECT_EQ(texturas::TexturaDaImagem(0), 0u);
  const uint32_t id = texturas::TexturaDaImagem(1);
  ASSERT_NE(id, 0u);
  EXPECT_EQ(texturas::TexturaDaImagem(1), id);
  std::vector<uint8_t> t = LeTextura(id, 3, 2);
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 3; ++x) {
      // The y = 0 row of the image is read from the first bytes, so a match there shows that the
      // image's top row is the texture's first row.
      const uint8_t* p = &t[size_t(y * 3 + x) * 4];
      EXPECT_EQ(qRgb(p[0], p[1], p[2]), qRgb(x * 100, y * 200, 9)) << x << "," << y;
    }

  img.fill(qRgb(1, 2, 3));
  texturas::DefinirImagemTextura(1, img);
  ASSERT_EQ(texturas::TexturaDaImagem(1), id);
  t = LeTextura(id, 3, 2);
  EXPECT_EQ(qRgb(t[0], t[1], t[2]), qRgb(1, 2, 3));
  texturas::LimparImagensTextura();
  ctx.doneCurrent();
}

}  // namespace
