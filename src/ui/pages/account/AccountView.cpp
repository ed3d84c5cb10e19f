/*
 * Shows the account page. When the auth service reports a signed-in state, it shows a profile card
 * and a sign-out row; otherwise it shows a card that says signing in is unavailable. rebuild runs
 * at construction and on every auth state change, swapping those widgets inside the scroll area's
 * column. Signing out goes through a confirmation alert from the prompter. Only the Sign Out
 * answer clears the auth state and removes the stored profile entry.
 */
#include "ui/pages/account/AccountView.h"

#include <QCoroTask>
#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

#include "account/AuthService.h"
#include "platform/Prompter.h"
#include "platform/UserDefaults.h"
#include "ui/kit/CardFrame.h"
#include "ui/kit/InitialAvatar.h"
#include "ui/kit/PageScrollArea.h"
#include "ui/kit/ProminentButton.h"
#include "ui/kit/StyledLabel.h"
#include "ui/kit/SymbolLabel.h"
#include "ui/kit/TextStyle.h"

namespace {

// The sign-out row's button: a red symbol and text at the leading edge on the control
// background colour, corners of radius 8.
class SignOutButton : public QPushButton
{
public:
    // The content comes from a child layout, so the button's own text stays empty and the size
    // hints below come from that layout.
    explicit SignOutButton(QWidget* parent)
        : QPushButton(parent)
    {
        setCursor(Qt::PointingHandCursor);
        // Set explicitly because the visible text is in child labels, not in the button.
        setAccessibleName(QStringLiteral("Sign Out"));
        auto* row = new QHBoxLayout(this);
        row->setContentsMargins(12, 8, 12, 8);
        row->addWidget(new SymbolLabel(
            QStringLiteral("rectangle.portrait.and.arrow.right"), 13, NamedColor::red, this));
        row->addWidget(
            new StyledLabel(QStringLiteral("Sign Out"), TextStyle::body, NamedColor::red, this));
        row->addStretch(1);
        // Expanding horizontally makes the button fill the row's width; Fixed vertically keeps it
        // at the layout's height.
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    }

    // QPushButton's own hint would be sized for its empty text and would ignore the child labels.
    QSize sizeHint() const override { return layout()->sizeHint(); }
    QSize minimumSizeHint() const override { return layout()->minimumSize(); }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath shape;
        shape.addRoundedRect(QRectF(rect()), 8, 8);
        QColor fill = Theme::color(NamedColor::controlBackground, palette());
        // Pressing darkens the control background: darker(110) divides its brightness by 1.1.
        if (isDown()) fill = fill.darker(110);
        painter.fillPath(shape, fill);
        // The accent outline is drawn only while the button has focus; otherwise there is no
        // border.
        if (hasFocus()) {
            painter.setPen(QPen(Theme::color(NamedColor::accent, palette()), 1.5));
            painter.drawPath(shape);
        }
    }
};

} // namespace

AccountView::AccountView(AuthService& authService, platform::UserDefaults& store,
    platform::Prompter& prompter, QWidget* parent)
    : QWidget(parent)
    , m_auth(authService)
    , m_store(store)
    , m_prompter(prompter)
{
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* page = new PageScrollArea(this);
    outer->addWidget(page);
    m_column = page->column();
    // Top alignment keeps the cards at the top of the page when they are shorter than the scroll
    // area.
    m_column->setAlignment(Qt::AlignTop);
    connect(&m_auth, &AuthService::stateChanged, this, &AccountView::rebuild);
    rebuild();
}

QString AccountView::providerSymbol(UserProfile::AuthProvider provider)
{
    // A two-way choice, so the email provider shares the second symbol rather than having one of
    // its own.
    return provider == UserProfile::AuthProvider::apple ? QStringLiteral("apple.logo")
                                                        : QStringLiteral("g.circle.fill");
}

QString AccountView::providerText(UserProfile::AuthProvider provider)
{
    switch (provider) {
    case UserProfile::AuthProvider::apple:
        return QStringLiteral("Signed in with Apple");
    case UserProfile::AuthProvider::google:
        return QStringLiteral("Signed in with Google");
    case UserProfile::AuthProvider::email:
        return QStringLiteral("Signed in with Email");
    }
    // Reached only for a value outside the three enum cases, which gives an empty caption.
    return {};
}

void AccountView::rebuild()
{
    // The card and the row are the only widgets this view puts in the column. Each is removed,
    // hidden at once so it stops showing right away, and deleted later. The first pass finds both
    // null.
    for (QWidget* old : { static_cast<QWidget*>(m_card), m_signOutRow }) {
        if (!old) continue;
        m_column->removeWidget(old);
        old->hide();
        old->deleteLater();
    }
    m_card = nullptr;
    m_signOutRow = nullptr;
    // The sign-out button belongs to the row being deleted, so its pointer is cleared along with
    // the row's.
    m_signOut = nullptr;
    // Every state kind other than signedIn gets the sign-in prompt and no sign-out row.
    const bool signedIn = m_auth.state().kind() == AuthState::Kind::signedIn;
    m_card = signedIn ? profileCard() : signInPrompt();
    m_column->addWidget(m_card);
    if (signedIn) {
        m_signOutRow = signOutRow();
        m_column->addWidget(m_signOutRow);
    }
}

CardFrame* AccountView::profileCard()
{
    // Dereferenced without a check: rebuild calls this only when the state kind is signedIn.
    const UserProfile& profile = *m_auth.state().profile();
    auto* card = new CardFrame(this);
    card->setObjectName(QStringLiteral("profileCard"));
    card->body()->setContentsMargins(24, 24, 24, 24);
    card->body()->setSpacing(16);

    // An 80 px avatar drawn from the profile name in a 32 px bold system font.
    auto* avatar = new InitialAvatar(profile.name, 80, systemFont(32, QFont::Bold), card);
    avatar->setObjectName(QStringLiteral("avatar"));
    card->body()->addWidget(avatar, 0, Qt::AlignHCenter);

    auto* nameAndEmail = new QVBoxLayout;
    nameAndEmail->setSpacing(4);
    auto* name = new StyledLabel(profile.name, TextStyle::title2, NamedColor::primary, card);
    name->setObjectName(QStringLiteral("name"));
    name->setWeight(QFont::DemiBold);
    auto* email
        = new StyledLabel(profile.email, TextStyle::subheadline, NamedColor::secondary, card);
    email->setObjectName(QStringLiteral("email"));
    // Both labels are centred and wrapped, so a long name or address breaks onto more lines
    // instead of widening the card.
    for (StyledLabel* label : { name, email }) {
        label->setAlignment(Qt::AlignHCenter);
        label->setWordWrap(true);
        nameAndEmail->addWidget(label);
    }
    nameAndEmail->addSpacing(4);
    auto* provider = new QHBoxLayout;
    provider->setSpacing(4);
    // Stretches on both sides centre the symbol-and-caption pair under the email.
    provider->addStretch(1);
    auto* symbol
        = new SymbolLabel(providerSymbol(profile.provider), 10, NamedColor::secondary, card);
    symbol->setObjectName(QStringLiteral("providerSymbol"));
    provider->addWidget(symbol);
    auto* text = new StyledLabel(
        providerText(profile.provider), TextStyle::caption, NamedColor::secondary, card);
    text->setObjectName(QStringLiteral("providerText"));
    provider->addWidget(text);
    provider->addStretch(1);
    nameAndEmail->addLayout(provider);
    card->body()->addLayout(nameAndEmail);
    return card;
}

CardFrame* AccountView::signInPrompt()
{
    auto* card = new CardFrame(this);
    card->setObjectName(QStringLiteral("signInPrompt"));
    card->body()->setContentsMargins(24, 24, 24, 24);
    card->body()->setSpacing(16);
    card->body()->addWidget(
        new SymbolLabel(QStringLiteral("person.circle"), 48, NamedColor::secondary, card), 0,
        Qt::AlignHCenter);
    card->body()->addWidget(new StyledLabel(QStringLiteral("Not signed in"), TextStyle::headline,
                                NamedColor::primary, card),
        0, Qt::AlignHCenter);
    // The desktop has no sign-in provider to start: the button stays, greyed out, and the card
    // says why rather than offering a press that does nothing.
    auto* signIn = new ProminentButton(QStringLiteral("Sign In"), card);
    signIn->setObjectName(QStringLiteral("signIn"));
    signIn->setTint(NamedColor::teal);
    // Disabled from the start and never enabled here; the caption below gives the reason.
    signIn->setEnabled(false);
    card->body()->addWidget(signIn, 0, Qt::AlignHCenter);
    auto* unavailable
        = new StyledLabel(QStringLiteral("Signing in is not available on this system."),
            TextStyle::caption, NamedColor::secondary, card);
    unavailable->setObjectName(QStringLiteral("signInUnavailable"));
    unavailable->setAlignment(Qt::AlignHCenter);
    // Wrapped so the caption fits the card's width rather than setting it.
    unavailable->setWordWrap(true);
    card->body()->addWidget(unavailable);
    return card;
}

QWidget* AccountView::signOutRow()
{
    auto* row = new QWidget(this);
    row->setObjectName(QStringLiteral("signOutRow"));
    auto* column = new QVBoxLayout(row);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    // Stored so that rebuild can clear it when the row goes away.
    m_signOut = new SignOutButton(row);
    m_signOut->setObjectName(QStringLiteral("signOut"));
    connect(m_signOut, &QPushButton::clicked, this, &AccountView::confirmSignOut);
    column->addWidget(m_signOut);
    return row;
}

void AccountView::confirmSignOut()
{
    // The flag stops a second click from opening a second alert while one is up. It is cleared
    // only when an answer arrives.
    if (m_showingSignOutAlert) return;
    m_showingSignOutAlert = true;
    platform::Alert alert;
    alert.style = platform::Alert::Style::warning;
    alert.messageText = QStringLiteral("Sign Out");
    alert.informativeText = QStringLiteral("Are you sure you want to sign out?");
    alert.buttons = { QStringLiteral("Cancel"), QStringLiteral("Sign Out") };
    // Answers are indices into the buttons as listed: 0 is Cancel, which is also marked as the
    // cancel choice, and 1 is Sign Out.
    alert.cancelButton = 0;
    // The alert answers later and the view may be destroyed before then. The QPointer is then null
    // and the callback returns without touching the view.
    QPointer<AccountView> self(this);
    QCoro::connect(m_prompter.showAlert(alert), this, [self](int answer) {
        if (!self) return;
        self->m_showingSignOutAlert = false;
        // Any answer other than 1 leaves the session as it is.
        if (answer == 1) self->signOut();
    });
}

void AccountView::signOut()
{
    // Sets the signed-out state in the service, then removes the persisted profile entry from the
    // defaults store.
    m_auth.setState(AuthState::signedOut());
    m_store.remove(AuthService::kProfileKey);
}
