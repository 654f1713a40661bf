/*
 * Builds a dialog with two read-only tables side by side, one row for each entry the caller passes
 * in. The constructor creates each list, fills it row by row, then measures its columns, and only
 * then lays out the window, because the sizers take the lists' minimum sizes from that measuring.
 * Nothing is computed from the memory here except each order's share of the neuron count. Token
 * text passes through a step that swaps white space for visible signs.
 */
#include "ui/dialogs/memory_makeup_dialog.h"

#include <algorithm>

#include <wx/button.h>
#include <wx/listctrl.h>
#include <wx/settings.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

#include "engine/memory.h"
#include "engine/statistics.h"
#include "ui/widgets/wx_text.h"

namespace {

wxListCtrl* reportList(wxWindow* parent, const wxString& name, std::initializer_list<const char*> columns,
                       const wxSize& size) {
  auto* list = new wxListCtrl(parent, wxID_ANY, wxDefaultPosition, size, wxLC_REPORT | wxLC_SINGLE_SEL | wxLC_HRULES,
                              wxDefaultValidator, name);
  // Figures line up on the right; only the tokens read from the left.
  for (const char* heading : columns)
    list->AppendColumn(heading, wxString(heading) == "Tokens" ? wxLIST_FORMAT_LEFT : wxLIST_FORMAT_RIGHT);
  return list;
}

// Needs at least one cell: the first creates the row at the end of the list, and the others fill
// that row's further columns.
void appendRow(wxListCtrl* list, std::initializer_list<wxString> cells) {
  const long row = list->InsertItem(list->GetItemCount(), *cells.begin());
  int column = 0;
  // The counter is raised inside the test, so the column is one less: for the third cell it is 2
  // when tested, 3 afterwards, and the cell goes to column 2.
  for (const wxString& cell : cells)
    if (column++ > 0) list->SetItem(row, column - 1, cell);
}

// The list's widest line of tokens may take this much room before it
// scrolls; the figures always show whole.
constexpr int kMostListWidth = 760;

// Each column as wide as its heading or its widest cell, whichever is wider,
// and the list wide enough for all of them.
void fitColumns(wxListCtrl* list) {
  // Has to run after the rows are added, since the widths come from the cells present.
  int total = 0;
  for (int column = 0; column < list->GetColumnCount(); ++column) {
    // The list can report a width only after it is applied, so both fits are set in turn and read
    // back. The larger is then set for good.
    list->SetColumnWidth(column, wxLIST_AUTOSIZE_USEHEADER);
    const int heading = list->GetColumnWidth(column);
    list->SetColumnWidth(column, wxLIST_AUTOSIZE);
    const int width = std::max(heading, list->GetColumnWidth(column));
    list->SetColumnWidth(column, width);
    total += width;
  }
  // Leaves room for the vertical scroll bar and a small margin. Columns of 900 in total are cut to
  // 760, and the list scrolls sideways.
  const int needed = std::min(total + wxSystemSettings::GetMetric(wxSYS_VSCROLL_X, list) + 8, kMostListWidth);
  // Only ever raises the minimum width; the height stays.
  list->SetMinSize(wxSize(std::max(list->GetMinSize().x, needed), list->GetMinSize().y));
}

// Spaces, tabs and line breaks are tokens of their own; shown plainly they
// would vanish from the list.
wxString visibleTokens(const std::u16string& text) {
  // A carriage return is dropped, so \r\n shows as one line-break sign rather than two.
  wxString shown;
  for (char16_t c : text) {
    if (c == u'\n') shown += L"\u21b5";
    else if (c == u'\t') shown += L"\u2192";
    else if (c == u' ') shown += L"\u00b7";
    else if (c != u'\r') shown += corvane::ui::toWx(std::u16string(1, c));
  }
  return shown;
}

}  // namespace

dlgMemoryMakeup::dlgMemoryMakeup(wxWindow* parent, const std::vector<corvane::OrderCount>& orders,
                                 std::int64_t neuronCount, const std::vector<corvane::ActiveNeuron>& top)
    : wxDialog(parent, wxID_ANY, "Memory Make-up", wxDefaultPosition, wxDefaultSize,
               wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER) {
  listOrders = reportList(this, "Neurons by order", {"Order", "Neurons", "Share"}, wxSize(280, 360));
  for (const corvane::OrderCount& entry : orders)
    appendRow(listOrders, {wxString::Format("%d", entry.order),
                           wxString::Format("%lld", static_cast<long long>(entry.neurons)),
                           wxString::Format("%.2f %%", corvane::sharePercent(entry.neurons, neuronCount))});
  listTop = reportList(this, "Most activated neurons", {"Activation", "Order", "Tokens"}, wxSize(420, 360));
  for (const corvane::ActiveNeuron& neuron : top)
    appendRow(listTop, {wxString::Format("%d", neuron.activation), wxString::Format("%d", neuron.order),
                        visibleTokens(neuron.text)});
  fitColumns(listOrders);
  fitColumns(listTop);

  auto* columns = new wxBoxSizer(wxHORIZONTAL);
  for (auto [list, heading] : {std::pair{listOrders, wxString("Neurons by order:")},
                               std::pair{listTop, wxString::Format("The %zu most activated neurons:", kTopCount)}}) {
    auto* column = new wxBoxSizer(wxVERTICAL);
    column->Add(new wxStaticText(this, wxID_ANY, heading), 0, wxBOTTOM, 5);
    column->Add(list, 1, wxEXPAND);
    // Spare width is shared 3 to 2 in favour of the list with the tokens.
    columns->Add(column, list == listTop ? 3 : 2, wxEXPAND | wxALL, 10);
  }
  auto* outer = new wxBoxSizer(wxVERTICAL);
  outer->Add(columns, 1, wxEXPAND);
  outer->Add(CreateStdDialogButtonSizer(wxCLOSE), 0, wxEXPAND | wxALL, 10);
  // A dialog looks for a Cancel button by default; naming Close here lets both Escape and that
  // button end it.
  SetEscapeId(wxID_CLOSE);
  SetSizerAndFit(outer);
  Centre(wxBOTH);
}
