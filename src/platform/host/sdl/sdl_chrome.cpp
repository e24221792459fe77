// The chrome, drawn with Dear ImGui from the window layer's own data: the
// menu bar of a window with a menu, and a dialog's controls laid out at
// their template positions. Mnemonics are drawn underlined (ImGui's labels
// have the & stripped, the line is added under the marked letter), and the
// control with the keyboard focus has a focus frame. What the user does
// here is queued and applied after the frame, since it runs window
// procedures that may change the controls.
#include <SDL.h>
#include <epoxy/gl.h>
#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <string>

#include "imgui_impl_opengl3.h"
#include "imgui_impl_sdl.h"
#include "platform/host/dialog_font.h"
#include "platform/host/host_state.h"
#include "platform/host/sdl/sdl_host.h"
#include "platform/win32/host_entry.h"

namespace rd::host {

namespace {

enum class ActionKind {
    MenuOpened,
    MenuClosed,
    MenuHighlight,
    MenuChosen,
    Click,
    ChooseItem,
    ComboDropped
};
struct ChromeAction {
    ActionKind kind;
    HWND window;
    int value;
    int item = 0;
};
std::vector<ChromeAction>& Actions() {
    static std::vector<ChromeAction> actions;
    return actions;
}

// "E&xit\tESC" → label "Exit", shortcut "ESC"; "&&" stays one "&".
std::string Label(const std::string& text, std::string* shortcut = nullptr) {
    std::string label;
    size_t i = 0;
    for (; i < text.size() && text[i] != '\t'; ++i) {
        if (text[i] == '&') {
            if (i + 1 < text.size() && text[i + 1] == '&')
                label += text[++i];
            continue;
        }
        label += text[i];
    }
    if (shortcut)
        *shortcut = i < text.size() ? text.substr(i + 1) : std::string();
    return label;
}

// Where the & of `text` marks a letter: its index in the label and the
// label before it; false when there is none.
bool MnemonicPlace(const std::string& text, std::string* before, std::string* letter) {
    std::string label;
    for (size_t i = 0; i < text.size() && text[i] != '\t'; ++i) {
        if (text[i] != '&') {
            label += text[i];
            continue;
        }
        if (i + 1 < text.size() && text[i + 1] == '&') {
            label += text[++i];
            continue;
        }
        if (i + 1 >= text.size() || text[i + 1] == '\t')
            return false;
        *before = label;
        *letter = text.substr(i + 1, 1);
        return true;
    }
    return false;
}

// Underlines the mnemonic letter of `text`, whose label (text without the
// &) is drawn with its top left corner at `at`.
void UnderlineMnemonic(const std::string& text, const ImVec2& at, bool disabled,
                       ImDrawList* draw = nullptr) {
    std::string before, letter;
    if (!MnemonicPlace(text, &before, &letter))
        return;
    const float x = at.x + ImGui::CalcTextSize(before.c_str()).x;
    const float width = ImGui::CalcTextSize(letter.c_str()).x;
    const float y = std::floor(at.y + ImGui::GetFont()->Ascent + 1.0f) + 0.5f;
    const ImU32 colour = ImGui::GetColorU32(disabled ? ImGuiCol_TextDisabled : ImGuiCol_Text);
    (draw ? draw : ImGui::GetWindowDrawList())
        ->AddLine(ImVec2(x, y), ImVec2(x + width, y), colour, 1.0f);
}

// The label of the last item drawn, centred in it (buttons, menu titles).
ImVec2 CentredLabel(const std::string& label) {
    const ImVec2 min = ImGui::GetItemRectMin();
    const ImVec2 max = ImGui::GetItemRectMax();
    const ImVec2 size = ImGui::CalcTextSize(label.c_str());
    return ImVec2(std::floor(min.x + (max.x - min.x - size.x) * 0.5f),
                  std::floor(min.y + (max.y - min.y - size.y) * 0.5f));
}

// The focus frame around the last item drawn.
void FocusFrame() {
    const ImVec2 min = ImGui::GetItemRectMin();
    const ImVec2 max = ImGui::GetItemRectMax();
    ImGui::GetWindowDrawList()->AddRect(ImVec2(min.x - 2.0f, min.y - 2.0f),
                                        ImVec2(max.x + 2.0f, max.y + 2.0f),
                                        ImGui::GetColorU32(ImGuiCol_NavHighlight), 0.0f, 0, 2.0f);
}

bool EnsureChrome(HostWindow& w) {
    if (w.chromeReady)
        return true;
    if (w.imgui)
        return false; // tried and failed
    ImGuiContext* previous = ImGui::GetCurrentContext();
    w.imgui = ImGui::CreateContext();
    ImGui::SetCurrentContext(w.imgui);
    ImGuiIO& io = ImGui::GetIO();
    io.IniFilename = nullptr;
    io.LogFilename = nullptr;
    AddDialogFont(io.Fonts);
    ImGui::StyleColorsLight();
    ImGuiStyle& style = ImGui::GetStyle();
    style.WindowRounding = 0.0f;
    style.FrameRounding = 0.0f;
    style.PopupRounding = 0.0f;
    style.FrameBorderSize = 1.0f;
    style.WindowBorderSize = 0.0f;
    style.FramePadding = ImVec2(6.0f, 3.0f);
    // Sizes follow the display's DPI with the font (the menu bar's height
    // stays the font's plus the padding: MenuBarHeight).
    style.ScaleAllSizes(ChromeScale());
    style.Colors[ImGuiCol_WindowBg] = ImVec4(0.94f, 0.94f, 0.94f, 1.0f);
    style.Colors[ImGuiCol_MenuBarBg] = ImVec4(0.96f, 0.96f, 0.96f, 1.0f);
    w.chromeReady =
        ImGui_ImplSDL2_InitForOpenGL(w.sdl, w.gl) && ImGui_ImplOpenGL3_Init("#version 410");
    ImGui::SetCurrentContext(previous);
    return w.chromeReady;
}

// The highlight the window layer's menu loop keeps (the keyboard's, or the
// item the pointer went over last), filled behind the last item drawn in
// the colour ImGui gives a hovered one. `list` was split in two channels
// and the item drawn in the second.
void HighlightBehind(ImDrawList* list, ImU32 colour) {
    list->ChannelsSetCurrent(0);
    list->AddRectFilled(ImGui::GetItemRectMin(), ImGui::GetItemRectMax(), colour);
}

// The menu bar, from the window's menu and its menu loop's state. A popup
// the loop has open and ImGui does not (the keyboard opened it) is opened
// here; one ImGui opened or closed (the mouse) is told to the window layer.
// Inside a popup only the loop's highlight is drawn, so that the keyboard
// and the pointer move one highlight.
void DrawMenuBar(HostWindow& w, const win32::HostWindowFacts& layer) {
    std::vector<win32::HostMenuItem> menu;
    const bool hasMenu = win32::HostMenuBar(w.window, &menu);
    win32::HostMenuLoop loop;
    const bool inLoop = win32::HostMenuLoopOf(w.window, &loop);
    const ImU32 hovered = ImGui::GetColorU32(ImGuiCol_HeaderHovered);
    const ImVec2 pointerMoved = ImGui::GetIO().MouseDelta;
    int open = -1;
    // The owner of a modal dialog shows its menu bar but takes no clicks.
    const bool disabled = layer.disabled;
    if (disabled)
        ImGui::BeginDisabled();
    if (hasMenu && ImGui::BeginMainMenuBar()) {
        int index = 0;
        for (const win32::HostMenuItem& item : menu) {
            const int title = index++;
            ImGui::PushID(title);
            const bool enabled = !(item.flags & (MF_GRAYED | MF_DISABLED));
            const bool lit = inLoop && loop.title == title && !loop.popupOpen;
            ImDrawList* bar = ImGui::GetWindowDrawList();
            if (lit) {
                bar->ChannelsSplit(2);
                bar->ChannelsSetCurrent(1);
            }
            if (item.flags & MF_POPUP) {
                // The title's label starts half an item spacing into its
                // place on the bar, on the line's text baseline; the line
                // goes into the bar's draw list (an open menu is a window of
                // its own).
                const std::string label = Label(item.text);
                ImVec2 at = ImGui::GetCursorScreenPos();
                at.x += std::floor(ImGui::GetStyle().ItemSpacing.x * 0.5f);
                at.y += ImGui::GetCurrentWindow()->DC.CurrLineTextBaseOffset;
                const ImGuiID id = ImGui::GetID(label.c_str());
                if (inLoop && loop.popupOpen && loop.title == title &&
                    !ImGui::IsPopupOpen(id, ImGuiPopupFlags_None))
                    ImGui::OpenPopupEx(id, ImGuiPopupFlags_None);
                const bool opened = ImGui::BeginMenu(label.c_str(), enabled);
                UnderlineMnemonic(item.text, at, !enabled || disabled, bar);
                if (lit && !opened)
                    HighlightBehind(bar, hovered);
                if (opened) {
                    open = title;
                    ImGui::PushStyleColor(ImGuiCol_HeaderHovered, ImVec4(0, 0, 0, 0));
                    int sub = 0;
                    for (const win32::HostMenuItem& entry : item.items) {
                        const int place = sub++;
                        ImGui::PushID(place);
                        if (entry.flags & MF_SEPARATOR) {
                            ImGui::Separator();
                        } else {
                            std::string shortcut;
                            const std::string text = Label(entry.text, &shortcut);
                            ImDrawList* list = ImGui::GetWindowDrawList();
                            list->ChannelsSplit(2);
                            list->ChannelsSetCurrent(1);
                            const bool chosen = ImGui::MenuItem(
                                text.c_str(), shortcut.empty() ? nullptr : shortcut.c_str(), false,
                                !(entry.flags & (MF_GRAYED | MF_DISABLED)));
                            const bool here = inLoop && loop.title == title && loop.item == place;
                            if (here)
                                HighlightBehind(list, hovered);
                            list->ChannelsMerge();
                            UnderlineMnemonic(entry.text,
                                              ImVec2(ImGui::GetItemRectMin().x +
                                                         ImGui::GetStyle().ItemSpacing.x * 0.5f,
                                                     ImGui::GetItemRectMin().y +
                                                         ImGui::GetStyle().ItemSpacing.y * 0.5f),
                                              (entry.flags & (MF_GRAYED | MF_DISABLED)) != 0, list);
                            if (chosen)
                                Actions().push_back({ActionKind::MenuChosen, w.window, entry.id});
                            else if (!here && ImGui::IsItemHovered() &&
                                     (pointerMoved.x != 0.0f || pointerMoved.y != 0.0f))
                                Actions().push_back(
                                    {ActionKind::MenuHighlight, w.window, title, place});
                        }
                        ImGui::PopID();
                    }
                    ImGui::PopStyleColor();
                    ImGui::EndMenu();
                }
            } else {
                const bool chosen =
                    ImGui::MenuItem(Label(item.text).c_str(), nullptr, false, enabled);
                if (lit)
                    HighlightBehind(bar, hovered);
                if (chosen)
                    Actions().push_back({ActionKind::MenuChosen, w.window, item.id});
            }
            if (lit)
                bar->ChannelsMerge();
            ImGui::PopID();
        }
        ImGui::EndMainMenuBar();
    }
    if (disabled)
        ImGui::EndDisabled();
    if (open != w.menuPopup) {
        w.menuPopup = open;
        Actions().push_back(
            {open >= 0 ? ActionKind::MenuOpened : ActionKind::MenuClosed, w.window, open});
    }
    w.menuOpen = open >= 0;
}

void DrawGroupBox(const win32::HostControl& c, const ImVec2& origin) {
    ImDrawList* draw = ImGui::GetWindowDrawList();
    const float half = ImGui::GetFontSize() * 0.5f;
    const ImVec2 a(origin.x + c.rect.left, origin.y + c.rect.top + half);
    const ImVec2 b(origin.x + c.rect.right, origin.y + c.rect.bottom);
    draw->AddRect(a, b, ImGui::GetColorU32(ImGuiCol_Border));
    const std::string label = Label(c.text);
    const ImVec2 size = ImGui::CalcTextSize(label.c_str());
    const ImVec2 at(a.x + 6.0f, origin.y + c.rect.top);
    draw->AddRectFilled(ImVec2(at.x - 2.0f, at.y), ImVec2(at.x + size.x + 2.0f, at.y + size.y),
                        ImGui::GetColorU32(ImGuiCol_WindowBg));
    draw->AddText(at, ImGui::GetColorU32(ImGuiCol_Text), label.c_str());
    UnderlineMnemonic(c.text, at, c.disabled);
}

void DrawDialog(HostWindow& w, int width, int height) {
    ImGui::SetNextWindowPos(ImVec2(0, 0));
    ImGui::SetNextWindowSize(ImVec2(static_cast<float>(width), static_cast<float>(height)));
    ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(0, 0));
    ImGui::Begin("##dialog", nullptr,
                 ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoMove |
                     ImGuiWindowFlags_NoSavedSettings | ImGuiWindowFlags_NoBringToFrontOnFocus);
    ImGui::PopStyleVar();
    const ImVec2 origin = ImGui::GetWindowPos();
    bool popupOpen = false;
    int index = 0;
    for (const win32::HostControl& control : win32::HostDialogControls(w.window)) {
        const win32::HostControl* c = &control;
        const HWND handle = c->handle;
        ImGui::PushID(index++);
        const bool disabled = c->disabled;
        if (disabled)
            ImGui::BeginDisabled();
        const ImVec2 pos(static_cast<float>(c->rect.left), static_cast<float>(c->rect.top));
        const ImVec2 size(static_cast<float>(c->rect.right - c->rect.left),
                          static_cast<float>(c->rect.bottom - c->rect.top));
        const std::string label = Label(c->text);
        switch (c->kind) {
        case win32::ControlKind::Static:
            ImGui::SetCursorPos(pos);
            ImGui::TextUnformatted(label.c_str());
            UnderlineMnemonic(c->text, ImGui::GetItemRectMin(), disabled);
            break;
        case win32::ControlKind::GroupBox:
            DrawGroupBox(*c, origin);
            break;
        case win32::ControlKind::PushButton:
        case win32::ControlKind::DefPushButton: {
            ImGui::SetCursorPos(pos);
            const bool isDefault = c->kind == win32::ControlKind::DefPushButton;
            if (isDefault)
                ImGui::PushStyleVar(ImGuiStyleVar_FrameBorderSize, 2.0f);
            if (ImGui::Button(label.c_str(), size))
                Actions().push_back({ActionKind::Click, handle, 0});
            UnderlineMnemonic(c->text, CentredLabel(label), disabled);
            if (c->focused)
                FocusFrame();
            if (isDefault)
                ImGui::PopStyleVar();
            break;
        }
        case win32::ControlKind::AutoRadioButton:
            ImGui::SetCursorPos(ImVec2(pos.x, pos.y + (size.y - ImGui::GetFrameHeight()) * 0.5f));
            if (ImGui::RadioButton(label.c_str(), c->checked))
                Actions().push_back({ActionKind::Click, handle, 0});
            {
                const ImGuiStyle& style = ImGui::GetStyle();
                const ImVec2 min = ImGui::GetItemRectMin();
                UnderlineMnemonic(c->text,
                                  ImVec2(min.x + ImGui::GetFrameHeight() + style.ItemInnerSpacing.x,
                                         min.y + style.FramePadding.y),
                                  disabled);
            }
            if (c->focused)
                FocusFrame();
            break;
        case win32::ControlKind::ComboBox: {
            ImGui::SetCursorPos(pos);
            ImGui::SetNextItemWidth(size.x);
            const char* preview =
                (c->selection >= 0 && c->selection < static_cast<int>(c->items.size()))
                    ? c->items[static_cast<size_t>(c->selection)].c_str()
                    : "";
            // The list the keyboard opened (Alt+Down) or closed (Enter, Esc,
            // Tab) in the window layer is opened or closed here; one the
            // mouse opened or closed is told to the window layer.
            const ImGuiID popup = ImHashStr("##ComboPopup", 0, ImGui::GetID("##combo"));
            const bool shown = ImGui::IsPopupOpen(popup, ImGuiPopupFlags_None);
            if (c->droppedDown && !shown && w.droppedCombo != handle) {
                ImGui::OpenPopupEx(popup, ImGuiPopupFlags_None);
                w.droppedCombo = handle;
            } else if (c->droppedDown && !shown) {
                Actions().push_back({ActionKind::ComboDropped, handle, 0});
                w.droppedCombo = nullptr;
            }
            const bool close = !c->droppedDown && shown && w.droppedCombo == handle;
            // The template's height is the height of the open list.
            ImGui::SetNextWindowSizeConstraints(ImVec2(0, 0), ImVec2(FLT_MAX, size.y));
            if (ImGui::BeginCombo("##combo", preview)) {
                popupOpen = true;
                if (!c->droppedDown && w.droppedCombo != handle) {
                    Actions().push_back({ActionKind::ComboDropped, handle, 1});
                    w.droppedCombo = handle;
                }
                for (int i = 0; i < static_cast<int>(c->items.size()); ++i) {
                    ImGui::PushID(i);
                    const bool chosen = i == c->selection;
                    if (ImGui::Selectable(c->items[static_cast<size_t>(i)].c_str(), chosen))
                        Actions().push_back({ActionKind::ChooseItem, handle, i});
                    if (chosen && c->droppedDown)
                        ImGui::SetItemDefaultFocus();
                    ImGui::PopID();
                }
                if (close) {
                    ImGui::CloseCurrentPopup();
                    w.droppedCombo = nullptr;
                }
                ImGui::EndCombo();
            }
            if (c->focused)
                FocusFrame();
            break;
        }
        }
        if (disabled)
            ImGui::EndDisabled();
        ImGui::PopID();
    }
    ImGui::End();
    w.menuOpen = popupOpen;
}

} // namespace

void DrawChrome(HostWindow& w, int width, int height) {
    win32::HostWindowFacts layer;
    if (!win32::HostFactsOf(w.window, &layer) || (!w.dialog && !layer.hasMenu && !w.menuOpen))
        return;
    if (!EnsureChrome(w))
        return;
    ImGuiContext* previous = ImGui::GetCurrentContext();
    ImGui::SetCurrentContext(w.imgui);
    ImGui_ImplOpenGL3_NewFrame();
    ImGui_ImplSDL2_NewFrame();
    ImGui::NewFrame();
    if (!w.dialog && w.menuPopup >= 0) {
        // The popup the window layer's menu loop no longer has open (the
        // keyboard closed it, chose from it or moved to another title) is
        // closed before the bar is drawn.
        win32::HostMenuLoop loop;
        const bool inLoop = win32::HostMenuLoopOf(w.window, &loop);
        if ((!inLoop || !loop.popupOpen || loop.title != w.menuPopup) &&
            ImGui::GetCurrentContext()->OpenPopupStack.Size > 0)
            ImGui::ClosePopupToLevel(0, true);
    }
    if (w.dialog)
        DrawDialog(w, width, height);
    else
        DrawMenuBar(w, layer);
    ImGui::Render();
    glViewport(0, 0, width, height);
    ImGui_ImplOpenGL3_RenderDrawData(ImGui::GetDrawData());
    ImGui::SetCurrentContext(previous);
}

void ReleaseChrome(HostWindow& w) {
    if (!w.imgui)
        return;
    ImGuiContext* previous = ImGui::GetCurrentContext();
    ImGuiContext* context = w.imgui;
    ImGui::SetCurrentContext(context);
    if (w.chromeReady) {
        ImGui_ImplOpenGL3_Shutdown();
        ImGui_ImplSDL2_Shutdown();
    }
    ImGui::DestroyContext(context);
    w.imgui = nullptr;
    w.chromeReady = false;
    ImGui::SetCurrentContext(previous == context ? nullptr : previous);
}

void ChromeEvent(HostWindow& w, const SDL_Event& event) {
    if (!w.chromeReady)
        return;
    ImGuiContext* previous = ImGui::GetCurrentContext();
    ImGui::SetCurrentContext(w.imgui);
    ImGui_ImplSDL2_ProcessEvent(&event);
    ImGui::SetCurrentContext(previous);
    w.repaintFrames = std::max(w.repaintFrames, 2);
}

bool ChromeMenuActive(const HostWindow& w) {
    win32::HostMenuLoop loop;
    return !w.dialog && win32::HostMenuLoopOf(w.window, &loop);
}

void ApplyChromeActions() {
    std::vector<ChromeAction> actions;
    actions.swap(Actions());
    for (const ChromeAction& a : actions) {
        switch (a.kind) {
        case ActionKind::MenuOpened:
            win32::HostMenuOpened(a.window, a.value);
            break;
        case ActionKind::MenuHighlight:
            win32::HostMenuHighlight(a.window, a.value, a.item);
            break;
        case ActionKind::MenuClosed:
            win32::HostMenuClosed(a.window);
            break;
        case ActionKind::MenuChosen:
            win32::HostMenuChosen(a.window, static_cast<WORD>(a.value));
            break;
        case ActionKind::Click:
            win32::HostClickControl(a.window);
            break;
        case ActionKind::ChooseItem:
            win32::HostChooseComboItem(a.window, a.value);
            // A choice closes the list.
            win32::HostComboDropped(a.window, false);
            break;
        case ActionKind::ComboDropped:
            win32::HostComboDropped(a.window, a.value != 0);
            break;
        }
    }
}

} // namespace rd::host
