#pragma once
// The program's main window on a configuration with one thin film, for the
// engine's window tests: a film of index 2.3 ("titania") in the first stack,
// the first spectrum computing it from 400 nm, its spectra page showing the
// fringes.

#include <QApplication>
#include <memory>

#include "engine/engine_model.h"
#include "engine/gui/main_window.h"
#include "engine/tests/engine_test_film.h"
#include "simulation/spectra_list.h"
#include "views/view_pages.h"

// The film's thickness, where the first spectrum ends (from 400 nm, in
// points) and the window's size.
struct film_window_setup {
  float thickness_nm = 100.0f;
  float to_nm = 1000.0f;
  int points = 61;
  int width = 1000, height = 700;
};

// The film and the main window shown over the configuration `model`.
struct film_window {
  explicit film_window(TVEXOR_98_main& model, const film_window_setup& s = {}) : m(model) {
    film = add_constant_index_film(m, "titania", 2.3f, s.thickness_nm);
    m.the_spectra->spectrum(0)->layer_stack = m.stacks->stack(0);
    m.the_spectra->spectrum(0)->set_range(400.0f, s.to_nm, s.points, spec_unit_type::nanometer);
    m.update_data();
    m.views->create_view_of_spectra();
    w = std::make_unique<Tv_vexor_98_main>(m);
    w->resize(s.width, s.height);
    w->show();
    QApplication::processEvents();
  }
  TVEXOR_98_main& m;
  simple_layer* film = nullptr;
  std::unique_ptr<Tv_vexor_98_main> w;
};

// The same on a fresh configuration of its own (made before the window and
// ended after it).
struct fresh_configuration {
  TVEXOR_98_main configuration;
};
struct engine_window : fresh_configuration, film_window {
  explicit engine_window(const film_window_setup& s = {}) : film_window(configuration, s) {}
};
