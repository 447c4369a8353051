/*
 * Builds a mesh pattern whose colour changes with the angle around a centre, from one wedge per
 * pair of neighbouring colours. The sweep starts at the right and runs clockwise on screen, as
 * Cairo's y points down. To close without a seam, the list must end with its first colour.
 */
#include "color/ui/sweep_gradient.h"

#include <cmath>

namespace tandrel {

Cairo::RefPtr<Cairo::Pattern> sweepGradient(double cx, double cy, double radius,
                                            const std::vector<Gdk::RGBA>& colors) {
  cairo_pattern_t* mesh = cairo_pattern_create_mesh();
  // Thirteen colours give 12 wedges of 30 degrees; fewer than two give an empty mesh.
  const std::size_t patches = colors.size() < 2 ? 0 : colors.size() - 1;
  const double span = 2 * M_PI / static_cast<double>(patches == 0 ? 1 : patches);
  // Control distance of a cubic Bézier that follows a circular arc of span.
  const double k = 4.0 / 3.0 * std::tan(span / 4) * radius;
  auto corner = [&](int index, const Gdk::RGBA& c) {
    cairo_mesh_pattern_set_corner_color_rgba(mesh, index, c.get_red(), c.get_green(), c.get_blue(),
                                             c.get_alpha());
  };
  for (std::size_t i = 0; i < patches; ++i) {
    const double a0 = span * static_cast<double>(i);
    const double a1 = a0 + span;
    const double x0 = cx + radius * std::cos(a0);
    const double y0 = cy + radius * std::sin(a0);
    const double x1 = cx + radius * std::cos(a1);
    const double y1 = cy + radius * std::sin(a1);
    cairo_mesh_pattern_begin_patch(mesh);
    cairo_mesh_pattern_move_to(mesh, cx, cy);
    cairo_mesh_pattern_line_to(mesh, x0, y0);
    cairo_mesh_pattern_curve_to(mesh, x0 - k * std::sin(a0), y0 + k * std::cos(a0),
                                x1 + k * std::sin(a1), y1 - k * std::cos(a1), x1, y1);
    // The fourth side shrinks to the centre point, which makes the patch a wedge.
    cairo_mesh_pattern_line_to(mesh, cx, cy);
    // Corners 0 and 1 are the centre and the arc's start, 2 and 3 its end and the centre again, so
    // colour stays constant along each straight edge.
    corner(0, colors[i]);
    corner(1, colors[i]);
    corner(2, colors[i + 1]);
    corner(3, colors[i + 1]);
    cairo_mesh_pattern_end_patch(mesh);
  }
  // Passing true hands over the reference from the create call, so the wrapper frees the mesh.
  return Cairo::RefPtr<Cairo::Pattern>(new Cairo::Pattern(mesh, true));
}

}  // namespace tandrel
