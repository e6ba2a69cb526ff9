// The profile screen: the player's card (name, the name change, the statistics) and the
// sign-in methods (e-mail, Facebook, one not offered yet), with the name-change panel;
// and the popups it opens: the e-mail sign-in with its two forms, the choice between two
// accounts, and the local development provider's sign-in that stands in for Facebook.
#include "accounts/login_manager.h"
#include "accounts/login_screen.h"
#include "accounts/profile_info.h"
#include "game_core/popup_panel.h"
#include "results/stats_view.h"
#include "scenes/build.h"
#include "scenes/scenes.h"
#include "scenes/theme.h"
#include "sec/name_rule.h"

namespace scenes {

namespace {

using build::Object;
using build::Vec2;

// Both cards of the screen are derived from this width: the player's card is 700 wide and spans
// -740 to -40, the accounts card is 60 narrower and spans 90 to 730. They share one height, so
// their edges line up.
constexpr float kCardW = 700;
constexpr float kCardH = 640;

// One statistic: its caption above its number, on a well of the card.
Object* stat(Object* parent, const std::string& name, const std::string& captionKey, Vec2 pos) {
    using namespace build;
    // The size fits the two by two grid in buildProfileScreen: with centres at -160 and 160, wells
    // of 300 leave 20 between the columns, and rows 180 apart leave 30 between them.
    Object* well = rect(parent, name, {300, 150}, pos);
    image(well, theme::kCardLine, theme::kRound);
    localLabel(well, "Caption", captionKey, {280, 40}, {0, 38}, style(theme::kSmall, theme::kInkMuted));
    // Returns the number's object and not the well, so that the caller can pass it straight to
    // labelOf and keep the label for updates. "0" shows until a value is set.
    return label(well, "Value", "0", {280, 76}, {0, -18}, style(60, theme::kInk, true));
}

// The object must not be null; it is used here without a test.
engine::Label* labelOf(Object* o) { return o->getComponent<engine::Label>(); }

// A wide button of a sign-in method: an icon disc at the left, the caption beside it.
Object* methodButton(Object* parent, const std::string& name, const std::string& captionKey, Vec2 pos,
                     build::Color disc, const std::string& glyphText, std::function<void()> onClick) {
    using namespace build;
    // The button starts with the kMethodFace sprite. The other face, kLinkedFace, is handed to
    // Login in buildProfileScreen, so the two sprites have to suit the same button size and
    // caption place.
    ButtonStyle st = quietStyle(theme::kBody);
    st.fill = {1, 1, 1, 1};
    st.sprite = theme::kMethodFace;
    st.textColor = theme::kTextLight;
    // onClick may be empty: the Twitter button passes nullptr and gets its listener after it is
    // built.
    Object* b = textButton(parent, name, captionKey, {560, 104}, pos, std::move(onClick), st);
    // Between the disc and the linked look's check mark; long captions shrink to fit.
    Object* caption = b->find("Text");
    // On the 560 wide button the disc covers -258 to -186 and the caption -170 to 190, which
    // leaves 90 free at the right end for the check mark. Widening the caption eats into that
    // space.
    caption->setRect({360, 80});
    caption->setAnchoredPosition({10, 4});
    Object* d = rect(b, "Disc", {72, 72}, {-222, 0});
    image(d, disc, theme::kCircle);
    glyph(d, "Icon", glyphText, 38, {0, 2});
    return b;
}

// The name-change panel over the screen: a field, a message line, save and cancel.
Object* nameChangePanel(Object* panel, Login* login) {
    using namespace build;
    // The cover is a full-screen image that takes presses, so the profile below cannot be used
    // while the panel is up. The field and the message are children of the panel rather than of
    // the card, and are added after the card so that they lie over it.
    Object* p = fill(panel, "NameChange");
    image(p, theme::kCover, "", true);
    Object* c = card(p, "Card", {760, 430}, {0, -20});
    localLabel(c, "Title", "popup_change_name_title", {680, 70}, {0, 150}, style(theme::kHeading, theme::kInk, true));
    // Kept at the panel's top level under the names the screen looks up.
    auto* field = textField(p, "user", "popup_change_name_placeholder", {600, 84}, {0, 40});
    // Typing stops at the longest name the name rule allows.
    field->characterLimit = kMaxNameLength;
    // Empty until there is something to report. The ChangeName button finds this label by the name
    // "msg" and clears it when it opens the panel, so the name must stay the same in both places.
    label(p, "msg", "", {680, 60}, {0, -50}, style(theme::kSmall, theme::kBad));
    textButton(c, "Cancel", "popup_change_name_cancel", {260, 88}, {-150, -140}, on(login, &Login::isimDeğistirReject),
               secondaryStyle(theme::kBody));
    textButton(c, "Save", "popup_change_name_confirm", {260, 88}, {150, -140}, on(login, &Login::isimDegistirConfirm),
               primaryStyle(theme::kBody));
    // Hidden until the ChangeName button turns it on.
    p->setActive(false);
    return p;
}

} // namespace

// Builds both cards and wires their labels and buttons to the Login and ProfileInfo components it
// adds to the panel. It must run before buildAccountPopups, which takes the Login from this same
// panel.
void buildProfileScreen(engine::Object* panel) {
    using namespace build;
    screenHeader(panel, "profile_title", backAtOnce);
    auto* login = panel->addComponent<Login>();
    auto* info = panel->addComponent<ProfileInfo>();

    // The player's card.
    Object* player = card(panel, "PlayerCard", {kCardW, kCardH}, {-390, -70});
    Object* avatar = rect(player, "Avatar", {120, 120}, {-250, 220});
    image(avatar, theme::kCool, theme::kCircle);
    icon(avatar, "Icon", theme::kIconPerson, {56, 64}, {0, -2});
    Object* name = label(player, "Name", "", {420, 70}, {50, 236}, style(theme::kHeading, theme::kInk, true, engine::Align::Left));
    // ProfileInfo and the UserName component below hold the same label, so whichever writes last
    // decides the name on show.
    info->userName = labelOf(name);
    auto* nameTag = player->addComponent<UserName>();
    nameTag->userNameText = labelOf(name);
    ButtonStyle edit = quietStyle(theme::kSmall);
    edit.fill = theme::kCardLine;
    edit.textColor = theme::kInk;
    textButton(player, "ChangeName", "profile_change_name", {260, 60}, {-30, 172},
               [screen = engine::ObjRef(panel)] {
                   engine::Object* p = screen ? screen->find("NameChange") : nullptr;
                   if (!p) return;
                   // Clears the message of an earlier attempt, so that the panel does not open
                   // with an old error.
                   if (auto* l = p->find("msg")->getComponent<engine::Label>()) l->text.clear();
                   p->setActive(true);
               },
               edit);
    textButton(player, "Statistics", "profile_statistics", {200, 60}, {220, 172},
               [] {
                   // The figures are refreshed only when the popup did open; a missing StatsView
                   // leaves it open without a refresh.
                   if (!openPopup("StatsPopupBase")) return;
                   if (auto* view = engine::app().findComponent<StatsView>()) view->refresh();
               },
               edit);
    image(rect(player, "Rule", {kCardW - 120, 4}, {0, 120}), theme::kCardLine, theme::kPill);
    info->gameCount = labelOf(stat(player, "Games", "profile_games_played", {-160, 10}));
    info->totalScore = labelOf(stat(player, "Total", "profile_total_score", {160, 10}));
    info->topScore = labelOf(stat(player, "Best", "profile_best_score", {-160, -170}));
    info->avgScore = labelOf(stat(player, "Average", "profile_average_score", {160, -170}));

    // The sign-in methods.
    Object* methods = card(panel, "Accounts", {kCardW - 60, kCardH}, {410, -70}, theme::kPanel);
    localLabel(methods, "Title", "profile_accounts_title", {560, 60}, {0, 250}, style(theme::kHeading, theme::kTextLight, true));
    localLabel(methods, "Note", "profile_accounts_note", {560, 80}, {0, 184}, style(theme::kSmall, theme::kTextMuted));
    // Login keeps the button objects of the e-mail and Facebook methods, to which the linked faces
    // below belong. The e-mail button calls no Login method itself; it opens the popup that
    // buildAccountPopups makes under the same root name.
    login->mailButton = methodButton(methods, "MailButton", "profile_link_mail", {0, 70}, theme::kCool, "\u2709",
                                     [] {
                                         (void)openPopup("MailLoginPopupBase");
                                     });
    login->FBButton = methodButton(methods, "FacebookButton", "profile_link_facebook", {0, -54},
                                   engine::Color::hex(0x3b5bdb), "f", on(login, &Login::facebookLogin));
    // Built without a handler, since the component that answers the press sits on the button
    // itself and can be added only once the button exists. The listener is attached right after
    // that.
    Object* twitter = methodButton(methods, "TwitterButton", "profile_twitter_soon", {0, -178},
                                   theme::kTextMuted, "\u2026", nullptr);
    auto* soon = twitter->addComponent<TwitterLoginPopupMessage>();
    twitter->getComponent<engine::Button>()->addListener(on(soon, &TwitterLoginPopupMessage::message));
    login->mailEnabled = theme::kLinkedFace;
    login->FBEnabled = theme::kLinkedFace;

    // Last, so that it covers the whole screen while it is up.
    Object* nameChange = nameChangePanel(panel, login);
    // Login gets the same panel that the ChangeName button opens, as its Cancel and Save buttons
    // call Login methods.
    login->isimDegistirmePanel = nameChange;
    // Dark green reads on the card; the errors keep the red.
    login->successColor = theme::kFelt;
    login->errorColor = theme::kBad;
    // ProfileInfo shares the panel's input field with the name change. The name "user" must match
    // the one given in nameChangePanel, as the result is used without a test.
    info->userNameInput = nameChange->find("user")->getComponent<engine::InputField>();
}

// Builds three popups and wires them: the e-mail sign-in works on the Login of profilePanel, the
// other two have a component of their own on their root. profilePanel must already carry a Login,
// because the pointer is used at once.
void buildAccountPopups(engine::Object* canvas, engine::Object* profilePanel) {
    using namespace build;
    Login* login = profilePanel->getComponent<Login>();

    // --- The e-mail sign-in: the address first, then the password -----------------------
    {
        // The root name is the link to the MailButton of the profile screen, which opens the popup
        // by this string; change both together.
        const Popup p = popup(canvas, "MailLoginPopupBase", {860, 600});
        Object* root = p.root;
        Object* dialog = p.card;
        login->mailLoginPanel = root;

        localLabel(dialog, "Title", "popup_mail_login_title", {700, 70}, {0, 228}, style(theme::kHeading, theme::kInk, true));
        Object* close = button(dialog, "Close", theme::kGlyphCross, {72, 72}, {380, 250}, on(login, &Login::mailLoginReject),
                               quietStyle(theme::kSmall));
        // The cross is a glyph of the "symbol" font, so the caption's font is replaced after the
        // button is made.
        close->find("Text")->getComponent<engine::Label>()->font = "symbol";

        // The address form and the password form have the same size and place, so one can stand in
        // for the other inside the dialog. Login holds both. Their children sit under CanvasText
        // and CanvasBg in either form.
        Object* mail = rect(dialog, "MailForm", {860, 460}, {0, -40});
        localLabel(rect(mail, "CanvasText", {700, 40}, {0, 150}), "caption", "popup_mail_login_mail_label", {700, 40}, {},
                   style(theme::kSmall, theme::kInkMuted, false, engine::Align::Left));
        textField(rect(mail, "CanvasBg", {700, 84}, {0, 84}), "mail", "popup_mail_login_mail_placeholder", {700, 84}, {});
        // Placed relative to CanvasText, which itself stands at 150 in the form: 150 - 130 = 20,
        // below the address field at 84 and above the Continue button at -110.
        label(mail->find("CanvasText"), "msg", "", {700, 60}, {0, -130}, style(theme::kSmall, theme::kBad));
        textButton(mail, "Continue", "popup_mail_login_continue", {420, 96}, {0, -110}, on(login, &Login::mailConfirm),
                   primaryStyle(theme::kBody));
        login->mailFormPanel = mail;

        Object* pass = rect(dialog, "PassForm", {860, 460}, {0, -40});
        Object* passText = rect(pass, "CanvasText", {700, 40}, {0, 150});
        // This label and mailLabel start empty and carry no text key, unlike the labels made with
        // localLabel, so their text has to be set at run time.
        label(passText, "passLabel", "", {700, 44}, {0, 22}, style(theme::kSmall, theme::kInkMuted, false, engine::Align::Left));
        label(passText, "mailLabel", "", {700, 44}, {0, -20}, style(theme::kBody, theme::kInk, true, engine::Align::Left));
        textField(rect(pass, "CanvasBg", {700, 84}, {0, 60}), "pass", "popup_mail_login_pass_placeholder", {700, 84}, {},
                  /*password=*/true);
        label(passText, "msg", "", {700, 56}, {0, -146}, style(theme::kSmall, theme::kBad));
        // Starts from the quiet style and changes fill, sprite and text colour, so that the
        // forgotten password control reads as a link beside the two real buttons.
        ButtonStyle link = quietStyle(theme::kSmall);
        link.fill = theme::kCard;
        link.sprite = "";
        link.textColor = theme::kCool;
        textButton(pass, "Forgot", "popup_mail_login_forgot_pass", {320, 56}, {230, -16}, on(login, &Login::resetPassword), link);
        textButton(pass, "Back", "popup_mail_login_back", {260, 96}, {-190, -130}, on(login, &Login::mailFormBack),
                   secondaryStyle(theme::kBody));
        textButton(pass, "Continue", "popup_mail_login_continue", {360, 96}, {150, -130},
                   on(login, &Login::mailAndPassConfirm), primaryStyle(theme::kBody));
        // The dialog starts with the address form, so the password form is hidden once all its
        // children are in place.
        pass->setActive(false);
        login->passFormPanel = pass;
    }

    // --- The local development provider's sign-in (in place of Facebook's) --------------
    {
        const Popup p = popup(canvas, "SocialSignInPopupBase", {820, 560});
        Object* root = p.root;
        Object* dialog = p.card;
        // Sits on the popup's root, and both buttons call it; the Login component takes no direct
        // part in this dialog.
        auto* sign = root->addComponent<SocialSignInDialog>();

        Object* badge = rect(dialog, "Badge", {104, 104}, {0, 206});
        image(badge, theme::kTextMuted, theme::kCircle);
        glyph(badge, "Icon", "\u2699", 50, {0, 3});
        localLabel(dialog, "Title", "social_dev_title", {740, 60}, {0, 118}, style(theme::kHeading, theme::kInk, true));
        localLabel(dialog, "Notice", "social_dev_notice", {700, 100}, {0, 40}, style(theme::kSmall, theme::kInkMuted));
        localLabel(dialog, "Caption", "social_dev_account_label", {640, 40}, {0, -34},
                   style(theme::kSmall, theme::kInkMuted, false, engine::Align::Left));
        // The dialog component reads the account through this reference, so the field has to be
        // assigned here and not merely created.
        sign->account = textField(dialog, "Account", "social_dev_account_placeholder", {640, 84}, {0, -92});
        // Typing stops after 32 characters.
        sign->account->characterLimit = 32;
        textButton(dialog, "Cancel", "social_dev_cancel", {260, 92}, {-150, -204}, on(sign, &SocialSignInDialog::cancel),
                   secondaryStyle(theme::kBody));
        textButton(dialog, "SignIn", "social_dev_sign_in", {260, 92}, {150, -204}, on(sign, &SocialSignInDialog::signIn),
                   primaryStyle(theme::kBody));
    }

    // --- The choice between the account on the device and the one just signed in to ----
    {
        const Popup p = popup(canvas, "SelectUserPopupBase", {1040, 640});
        Object* root = p.root;
        Object* dialog = p.card;
        // Must be added before the columns table below, which takes the addresses of its label
        // references.
        auto* compare = root->addComponent<CompareProfiles>();

        localLabel(dialog, "Title", "popup_select_user_title", {900, 70}, {0, 250}, style(theme::kHeading, theme::kInk, true));
        localLabel(dialog, "Text", "popup_select_user_text", {900, 50}, {0, 196}, style(theme::kSmall, theme::kInkMuted));
        // Describes one side of the comparison, so that a single loop can build both. The pointers
        // lead to the label references of CompareProfiles, and the loop stores the new labels
        // through them. They are used only while the popup is built.
        struct Column {
            const char* name;
            const char* headKey;
            float x;
            engine::Color head;
            // One target for each label of a column. Every name needs its own star, since the star
            // belongs to the name and not to the type.
            engine::Ref<engine::Label>*userName, *games, *total, *best, *lock, *twice, *letter;
        };
        // The values are matched to the members by position alone. The seven pointers have the
        // same type, so two of them swapped would still compile and put, say, the best score in
        // the place of the total. Keep the order of Column in both entries.
        const Column columns[] = {
            {"Current", "popup_select_user_current", -250, theme::kInkMuted, &compare->userNameCur, &compare->gameCountCur,
             &compare->totalScoreCur, &compare->topScoreCur, &compare->jokerLockCur, &compare->joker2xCur,
             &compare->jokerLetterCur},
            {"New", "popup_select_user_new", 250, theme::kAccentDark, &compare->userNameNew, &compare->gameCountNew,
             &compare->totalScoreNew, &compare->topScoreNew, &compare->jokerLockNew, &compare->joker2xNew,
             &compare->jokerLetterNew},
        };
        for (const Column& c : columns) {
            // Columns 460 wide at -250 and 250 span -480 to -20 and 20 to 480, leaving 40 between
            // them and 40 to each side of the 1040 wide dialog.
            Object* col = rect(dialog, c.name, {460, 330}, {c.x, 0});
            image(col, theme::kCardLine, theme::kRound);
            localLabel(col, "Head", c.headKey, {420, 40}, {0, 136}, style(theme::kSmall, c.head, true));
            *c.userName = labelOf(label(col, "Name", "", {420, 56}, {0, 90}, style(theme::kBody, theme::kInk, true)));
            // Built anew for each column, because the targets come from c. The rows are 40 high
            // and 42 apart (34, -8, -50), so a taller row or a fourth one needs new positions; the
            // jokers begin at -82.
            const struct {
                const char* name;
                const char* key;
                float y;
                engine::Ref<engine::Label>* target;
            } rows[] = {{"Games", "popup_select_user_games", 34, c.games},
                        {"Total", "popup_select_user_total_score", -8, c.total},
                        {"Best", "popup_select_user_best_score", -50, c.best}};
            for (const auto& r : rows) {
                Object* row = rect(col, r.name, {400, 40}, {0, r.y});
                // The caption covers -200 to 60 and the value 60 to 200, which together fill the
                // 400 wide row exactly. A wider caption has to take its room from the value.
                localLabel(row, "Caption", r.key, {260, 40}, {-70, 0}, style(theme::kSmall, theme::kInkMuted, false, engine::Align::Left));
                *r.target = labelOf(label(row, "Value", "", {140, 40}, {130, 0}, style(theme::kSmall, theme::kInk, true, engine::Align::Right)));
            }
            // The stock: the three jokers with their counts.
            Object* jokers = rect(col, "Jokers", {400, 60}, {0, -112});
            // The mark also decides how the disc is drawn in the loop below. The spark's pointer
            // leads into a string owned by the theme, so it holds as long as that string is left
            // unchanged.
            const struct {
                const char* name;
                const char* mark;
                engine::Color disc;
                float x;
                engine::Ref<engine::Label>* target;
            } stock[] = {{"Lock", "", theme::kCool, -130, c.lock},
                         {"Double", "2x", theme::kAccent, 0, c.twice},
                         {"Letter", theme::kGlyphSpark.c_str(), theme::kGood, 130, c.letter}};
            for (const auto& j : stock) {
                // Chips 120 wide at -130, 0 and 130 leave 10 between them. Inside a chip the disc
                // covers -54 to -6 and the count 2 to 58, so a long count has 56 units to fit in.
                Object* chip = rect(jokers, j.name, {120, 56}, {j.x, 0});
                Object* d = rect(chip, "Disc", {48, 48}, {-30, 0});
                image(d, j.disc, theme::kCircle);
                // The marks of the menu's stock chip: a lock, "2x", a spark.
                if (*j.mark == 0) {
                    // A mark without characters selects the icon image in place of text.
                    icon(d, "Mark", theme::kIconLock, {22, 26}, {0, 0});
                } else if (std::string(j.mark) == "2x") {
                    // The condition wraps the mark in std::string because comparing two const char
                    // pointers would compare addresses and not the characters. This mark is plain
                    // text, so it goes through label with the usual style.
                    label(d, "Mark", j.mark, {44, 40}, {0, 1}, style(20, theme::kInk, true));
                } else {
                    // Whatever is neither empty nor "2x" is drawn as a glyph, so a new joker with
                    // a plain text mark would need a branch of its own.
                    glyph(d, "Mark", j.mark, 24, {0, 1}, theme::kInk);
                }
                *j.target = labelOf(label(chip, "Count", "", {56, 44}, {30, 0}, style(theme::kBody, theme::kInk, true)));
            }
        }
        // Each button stands on the side of the column it chooses: Keep at -190 under the current
        // account, Switch at 190 under the new one. Swapping the columns means swapping these as
        // well.
        textButton(dialog, "Keep", "popup_select_user_keep", {340, 96}, {-190, -240},
                   on(compare, &CompareProfiles::cancelNewLogin), secondaryStyle(theme::kBody));
        textButton(dialog, "Switch", "popup_select_user_switch", {340, 96}, {190, -240},
                   on(compare, &CompareProfiles::changeUser), primaryStyle(theme::kBody));
    }
}

} // namespace scenes
