#include "inline_frontend/gui/station_window.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QScrollBar>
#include <QSplitter>
#include <QTabWidget>
#include <QTimer>
#include <QVBoxLayout>

#include "core/gui/qt_drawing_surface.h"
#include "core/recording_surface.h"

namespace lumexa_gui {

namespace {

QString colour_style(std::uint32_t c) {
  return QStringLiteral("background-color: rgb(%1, %2, %3);")
      .arg(c & 0xFF)
      .arg((c >> 8) & 0xFF)
      .arg((c >> 16) & 0xFF);
}

// The page of a channel's plot and its drawing area in the widget, for one
// drawing or one cursor question; the page size and area are given back.
class channel_page {
 public:
  channel_page(drawing_surface& surface, const xy_plotparameter_object& para, int width, int height)
      : width_(drawing().pagewidth), height_(drawing().pageheight) {
    drawing().pagewidth = para.reasonable_width();
    drawing().pageheight = para.reasonable_height();
    scope_ = std::make_unique<drawing_target_scope>(&surface, &surface, 0, 0, width, height);
    fit_area_to_page(5);
  }
  ~channel_page() {
    scope_.reset();
    drawing().pagewidth = width_;
    drawing().pageheight = height_;
  }

 private:
  float width_, height_;
  std::unique_ptr<drawing_target_scope> scope_;
};

// A status line of the model in its label. The model separates lines by
// CR LF in either order; the label keeps the height of the most lines it has
// been given, and at least `least_lines`, so that the page below does not
// move while a sample comes and goes; long paths do not widen the window.
void show_status_text(QLabel* label, const std::string& text, int least_lines) {
  QString shown = QString::fromStdString(text);
  shown.remove(QLatin1Char('\r'));
  label->setText(shown);
  const int lines = static_cast<int>(shown.count(QLatin1Char('\n'))) + 1;
  const int reserved = std::max({lines, least_lines, label->property("reserved_lines").toInt()});
  if (reserved == label->property("reserved_lines").toInt()) return;
  label->setProperty("reserved_lines", reserved);
  const QMargins m = label->contentsMargins();
  label->setFixedHeight(reserved * label->fontMetrics().lineSpacing() + m.top() + m.bottom() + 2);
}

}  // namespace

channel_plot::channel_plot(::Tlumexa_inline_analysis& model, int head, std::string channel, QLabel* cursor_label,
                           QWidget* parent)
    : QWidget(parent), model_(model), head_(head), channel_(std::move(channel)), cursor_label_(cursor_label) {
  setMouseTracking(true);
  setAttribute(Qt::WA_OpaquePaintEvent);
  setMinimumSize(300, 220);
}

lumexa* channel_plot::head() const {
  auto& heads = model_.heads();
  return head_ >= 0 && head_ < static_cast<int>(heads.size()) ? &heads[static_cast<std::size_t>(head_)] : nullptr;
}

void channel_plot::set_display_mode(int mode) {
  display_mode_ = mode;
  have_cursor_ = false;
  if (cursor_label_) cursor_label_->setText(QString::fromStdString(channel_ + ": -"));
  update();
}

void channel_plot::draw_on(drawing_surface& surface) {
  lumexa* h = head();
  if (!h) return;
  const xy_plotparameter_object* para = h->get_graphics_by_name(channel_);
  if (!para) return;
  channel_page page(surface, *para, width(), height());
  select_pen(1);
  h->display_spectrum_by_name(channel_, display_mode_, surface, h->current_pane_id());
}

void channel_plot::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.fillRect(rect(), Qt::white);
  qt_drawing_surface surface(painter);
  draw_on(surface);
  if (have_cursor_) {
    painter.setPen(QPen(Qt::red, 1));
    painter.drawLine(cursor_x_ - 6, cursor_y_, cursor_x_ + 6, cursor_y_);
    painter.drawLine(cursor_x_, cursor_y_ - 6, cursor_x_, cursor_y_ + 6);
  }
}

std::string channel_plot::cursor_text_at(int x, int y) {
  lumexa* h = head();
  if (!h) return {};
  const xy_plotparameter_object* para = h->get_graphics_by_name(channel_);
  if (!para) return {};
  recording_surface measure;
  channel_page page(measure, *para, width(), height());
  std::int32_t cx = x, cy = y;
  const std::string text = h->get_cursor_text_spectrum_by_name(channel_, display_mode_, cx, cy, 2);
  if (text == "high_light") {
    update();
    return text;
  }
  have_cursor_ = !text.empty();
  cursor_x_ = cx;
  cursor_y_ = cy;
  if (cursor_label_) cursor_label_->setText(QString::fromStdString(channel_ + ": " + (text.empty() ? "-" : text)));
  update();
  return text;
}

void channel_plot::mouseMoveEvent(QMouseEvent* event) {
  const QPoint p = event->position().toPoint();
  lumexa* h = head();
  if (!h) return;
  // Moving only follows the curve; the strip reacts to clicks.
  const xy_plotparameter_object* para = h->get_graphics_by_name(channel_);
  if (!para) return;
  recording_surface measure;
  channel_page page(measure, *para, width(), height());
  std::int32_t cx = p.x(), cy = p.y();
  a_kalda_spectrum* c = h->channel_by_name(channel_);
  if (!c) return;
  // The strip test of the model would highlight a spectrum; keep it for clicks.
  const std::int32_t highlight = c->my_ring_buffer ? c->my_ring_buffer->high_light_index : -1;
  const std::string text = c->get_cursor_text_spectrum(cx, cy, 2, display_mode_);
  if (text == "high_light") {
    c->my_ring_buffer->high_light_index = highlight;
    return;
  }
  have_cursor_ = !text.empty();
  cursor_x_ = cx;
  cursor_y_ = cy;
  if (cursor_label_) cursor_label_->setText(QString::fromStdString(channel_ + ": " + (text.empty() ? "-" : text)));
  update();
}

void channel_plot::mousePressEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton) cursor_text_at(event->position().toPoint().x(), event->position().toPoint().y());
}

Tlumexa_inline_analysis::Tlumexa_inline_analysis(std::unique_ptr<::Tlumexa_inline_analysis> model, QWidget* parent)
    : QMainWindow(parent), model_(std::move(model)) {
  auto* central = new QWidget(this);
  auto* layout = new QVBoxLayout(central);
  online_panel_ = new QPushButton(QStringLiteral("Offline"), central);
  message_line_ = new QLabel(QStringLiteral("- idle -"), central);
  message_line_2_ = new QLabel(QStringLiteral("- idle -"), central);
  for (QLabel* line : {message_line_, message_line_2_}) {
    line->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    line->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    line->setTextInteractionFlags(Qt::TextSelectableByMouse);
  }
  messages_ = new QListWidget(central);

  // The instance panel.
  auto* instances = new QHBoxLayout;
  instance_selector_ = new QScrollBar(Qt::Horizontal, central);
  instance_selector_->setRange(1, 16);
  instance_selector_->setValue(1);
  instance_selector_->setMinimumWidth(80);
  show_instance_button_ = new QPushButton(QStringLiteral("Show this instance: "), central);
  instance_label_ = new QLabel(QStringLiteral("1"), central);
  hide_it_button_ = new QPushButton(QStringLiteral("Hide it"), central);
  show_all_button_ = new QPushButton(QStringLiteral("Show all QUOR instances"), central);
  hide_all_button_ = new QPushButton(QStringLiteral("Hide all QUOR instances"), central);
  instances->addWidget(show_instance_button_);
  instances->addWidget(instance_label_);
  instances->addWidget(instance_selector_, 1);
  instances->addWidget(hide_it_button_);
  instances->addWidget(show_all_button_);
  instances->addWidget(hide_all_button_);
  connect(show_instance_button_, &QPushButton::clicked, this,
          [this] { model_->show_instance(instance_selector_->value()); });
  connect(hide_it_button_, &QPushButton::clicked, this, [this] { model_->hide_instance(instance_selector_->value()); });
  connect(show_all_button_, &QPushButton::clicked, this, [this] { model_->show_all_instances(); });
  connect(hide_all_button_, &QPushButton::clicked, this, [this] { model_->hide_all_instances(); });
  connect(instance_selector_, &QScrollBar::valueChanged, this, [this](int v) {
    instance_label_->setText(QStringLiteral("%1 / %2").arg(v).arg(model_->number_of_instances()));
  });

  head_pages_ = new QTabWidget(central);
  auto* split = new QSplitter(Qt::Vertical, central);
  split->addWidget(head_pages_);
  split->addWidget(messages_);
  split->setStretchFactor(0, 3);
  split->setStretchFactor(1, 1);

  layout->addWidget(online_panel_);
  layout->addWidget(message_line_);
  layout->addWidget(message_line_2_);
  layout->addLayout(instances);
  layout->addWidget(split, 1);
  setCentralWidget(central);
  setWindowTitle(QStringLiteral("Lumexa"));

  polling_ = new QTimer(this);
  polling_->setInterval(polling_interval_ms);
  give_life_signal_ = new QTimer(this);
  give_life_signal_->setInterval(5000);
  connect(polling_, &QTimer::timeout, this, [this] { poll(); });
  connect(give_life_signal_, &QTimer::timeout, this, [this] { heartbeat(); });
  connect(online_panel_, &QPushButton::clicked, this, [this] {
    if (model_->online())
      model_->go_offline();
    else
      model_->go_online();
    refresh();
  });
}

Tlumexa_inline_analysis::~Tlumexa_inline_analysis() = default;

bool Tlumexa_inline_analysis::start() {
  ++busy_;
  const bool ok = model_->start();
  const int n = std::max(model_->number_of_instances(), 1);
  instance_selector_->setRange(1, n);
  instance_label_->setText(QStringLiteral("%1 / %2").arg(instance_selector_->value()).arg(model_->number_of_instances()));
  refresh();
  polling_->start();
  give_life_signal_->start();
  end_busy();
  return ok;
}

void Tlumexa_inline_analysis::end_busy() {
  if (--busy_ == 0 && close_pending_) {
    close_pending_ = false;
    close();
  }
}

void Tlumexa_inline_analysis::poll() {
  // Waits inside a tick keep events flowing; a tick never starts inside another.
  if (in_tick_ || closed_ || !model_->online()) return;
  in_tick_ = true;
  ++busy_;
  polling_->stop();
  model_->tick();
  if (model_->start_minimized() && !isMinimized()) showMinimized();
  if (!close_pending_) {
    // Files the tick saw for the first time are looked at again as soon as
    // they may count as closed, once between two regular polls.
    const int second_look = early_poll_ ? -1 : model_->second_look_ms();
    early_poll_ = second_look >= 0 && second_look < polling_interval_ms;
    polling_->start(early_poll_ ? second_look : polling_interval_ms);
  }
  in_tick_ = false;
  refresh();
  end_busy();
}

void Tlumexa_inline_analysis::heartbeat() {
  if (closed_) return;
  model_->heartbeat_tick();
  refresh();
}

void Tlumexa_inline_analysis::refresh() {
  setWindowTitle(QString::fromStdString(model_->caption()));
  const bool online = model_->online();
  online_panel_->setText(online ? QStringLiteral("Online") : QStringLiteral("Offline"));
  online_panel_->setStyleSheet(
      colour_style(online ? model_->settings().online_color : model_->settings().offline_color));
  // A sample in progress shows its name, the number of spectra and one line
  // per file in the second line.
  std::size_t most_channels = 0;
  for (const auto& head : model_->heads()) most_channels = std::max(most_channels, head.the_spectra.size());
  show_status_text(message_line_, model_->message_line(), 1);
  show_status_text(message_line_2_, model_->message_line_2(), 2 + static_cast<int>(most_channels));
  // New results follow the newest line unless the person has scrolled up to
  // read an older one.
  // The list shows the lines the model keeps, no older ones.
  const auto& lines = model_->messages();
  const std::size_t added = model_->messages_added(), first_kept = added - lines.size();
  if (shown_messages_ < added) {
    QScrollBar* bar = messages_->verticalScrollBar();
    const bool at_newest = bar->value() >= bar->maximum();
    for (std::size_t i = std::max(shown_messages_, first_kept); i < added; ++i)
      messages_->addItem(QString::fromStdString(lines[i - first_kept]));
    shown_messages_ = added;
    while (static_cast<std::size_t>(messages_->count()) > lines.size()) delete messages_->takeItem(0);
    if (at_newest) messages_->scrollToBottom();
  }
  if (model_->heads_generation() != shown_heads_generation_) rebuild_head_pages();
  for (int h = 0; h < head_pages_->count(); ++h)
    for (auto* plot : channel_plots(h)) plot->update();
}

std::vector<channel_plot*> Tlumexa_inline_analysis::channel_plots(int h) const {
  return h >= 0 && h < static_cast<int>(plots_.size()) ? plots_[static_cast<std::size_t>(h)] : std::vector<channel_plot*>{};
}

void Tlumexa_inline_analysis::rebuild_head_pages() {
  shown_heads_generation_ = model_->heads_generation();
  plots_.clear();
  while (head_pages_->count() > 0) {
    QWidget* page = head_pages_->widget(0);
    head_pages_->removeTab(0);
    delete page;
  }
  const auto& heads = model_->heads();
  for (int h = 0; h < static_cast<int>(heads.size()); ++h) {
    const lumexa& head = heads[static_cast<std::size_t>(h)];
    auto* page = new QWidget(head_pages_);
    auto* layout = new QVBoxLayout(page);
    auto* bar = new QHBoxLayout;
    auto* mode = new QComboBox(page);
    mode->addItem(QStringLiteral("Last panes"), 0);
    mode->addItem(QStringLiteral("Positions x"), 1);
    mode->addItem(QStringLiteral("Positions y"), 2);
    mode->addItem(QStringLiteral("Positions z"), 3);
    mode->addItem(QStringLiteral("Last spectrum"), -1);
    auto* edit = new QPushButton(QStringLiteral("Edit head"), page);
    bar->addWidget(new QLabel(QStringLiteral("Display:"), page));
    bar->addWidget(mode);
    bar->addStretch(1);
    bar->addWidget(edit);
    layout->addLayout(bar);
    auto* grid = new QGridLayout;
    std::vector<channel_plot*> plots;
    int k = 0;
    for (const auto& c : head.the_spectra) {
      auto* label = new QLabel(QString::fromStdString(c.name + ": -"), page);
      auto* plot = new channel_plot(*model_, h, c.name, label, page);
      const int column = k % 2, row = (k / 2) * 2;
      grid->addWidget(plot, row, column);
      grid->addWidget(label, row + 1, column);
      grid->setRowStretch(row, 1);
      plots.push_back(plot);
      ++k;
    }
    layout->addLayout(grid, 1);
    connect(mode, &QComboBox::currentIndexChanged, page, [mode, plots](int) {
      for (auto* p : plots) p->set_display_mode(mode->currentData().toInt());
    });
    connect(edit, &QPushButton::clicked, page, [this, h] {
      auto& heads = model_->heads();
      if (h < static_cast<int>(heads.size())) heads[static_cast<std::size_t>(h)].edit();
      refresh();
    });
    head_pages_->addTab(page, QString::fromStdString(head.name));
    plots_.push_back(plots);
  }
}

void Tlumexa_inline_analysis::closeEvent(QCloseEvent* event) {
  if (closed_) {
    event->accept();
    return;
  }
  polling_->stop();
  give_life_signal_->stop();
  if (busy_ > 0) {
    // The model is inside its start-up or a tick: close when it has left it.
    close_pending_ = true;
    event->ignore();
    return;
  }
  closed_ = true;
  model_->close();
  refresh();
  event->accept();
  if (on_closed) on_closed();
}

}  // namespace lumexa_gui
