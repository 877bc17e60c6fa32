/*
 * A dockable window that shows the label formats as cards in a scroll box, where the user selects
 * one to edit, delete or print, or adds a new one. The formats and the codes sit in two
 * program-wide slots: the window that finds them empty fills them, and frees them when it closes
 * or is destroyed. RefreshCards rebuilds the cards from the list after a resize or a change of the
 * list, and this drops the selection. Commands arrive as messages in customEvent. Printing takes
 * two of them: an offer sent to the other windows, then a choice naming the pupils, from which the
 * report is built.
 */
#include "documents/ui/Frm_Etiquette2.h"

#include "core/ConstantLists.h"
#include "core/base/Exception.h"
#include "core/base/Messages.h"
#include "core/base/ui/ModalRunner.h"
#include "documents/CardModel.h"
#include "documents/Class_CodesDocuments.h"
#include "documents/Class_Etiquettes.h"
#include "documents/LabelReport.h"
#include "documents/ui/Wiz_Etiquettes.h"
#include "model/school/QUIOCLASSE.h"
#include "platform/report/ReportEngine.h"
#include "platform/report/ReportPainter.h"
#include "shell/Frm_Main.h"
#include "shell/WindowMessages.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QFrame>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollArea>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>
#include <QVBoxLayout>

namespace {

// Returned by reference so that the window can fill the slot and reset it; it stays empty until a
// window is built.
std::unique_ptr<TEtiquettes> &EtiquettesGlobalesSlot()
{
    static std::unique_ptr<TEtiquettes> slot;
    return slot;
}

std::unique_ptr<TCodesDocuments> &CodesEtiquettesSlot()
{
    static std::unique_ptr<TCodesDocuments> slot;
    return slot;
}

// Property under which MakeCard stores a card's format and CardFormat reads it back.
constexpr char kEtiquetteCardFormat[] = "etiquetteFormat";

// The sheet's label drawn on the card: a rounded rectangle.
class TEtiquetteRectangle : public QWidget
{
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(Qt::black, 1));
        painter.setBrush(Qt::white);
        // The half-pixel inset centres the 1-pixel pen on whole pixels, so the right and bottom
        // edges are not cut off.
        painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 8, 8);
    }
};

// The card's text: the content without its brackets, each run keeping its format.
void EtiquetteCardContent(QTextEdit *edit, const QByteArray &content)
{
    QTextDocument *document = edit->document();
    // Content that does not load as rich text is shown as plain UTF-8 text.
    if (!LoadRichText(content, *document))
        document->setPlainText(QString::fromUtf8(content));
    // One pass per bracket: "[Nom] [Classe]" becomes "Nom] Classe]", then "Nom Classe". Each
    // search resumes where the last bracket was removed, and a null cursor ends the pass.
    for (const QString &bracket : {QStringLiteral("["), QStringLiteral("]")}) {
        QTextCursor cursor(document);
        while (!(cursor = document->find(bracket, cursor)).isNull())
            cursor.removeSelectedText();
    }
}

// The colour shows only because MakeCard turns on autoFillBackground for the card.
void EtiquetteCardColour(QFrame *card, const QColor &colour)
{
    QPalette palette = card->palette();
    palette.setColor(QPalette::Window, colour);
    card->setPalette(palette);
}

QColor EtiquetteButtonFace()
{
    return QApplication::palette().color(QPalette::Button);
}

} // namespace

// Fills rows from left to right, in steps of 278 across and 190 down from (10, 10): the second
// card lands at (288, 10), or at (10, 200) when the row is full. The first card is placed without
// a width test, so a very narrow box still gets one column.
QList<QPoint> EtiquetteCardPositions(int count, int width)
{
    QList<QPoint> positions;
    int column = 0, row = 0;
    for (int i = 0; i < count; ++i) {
        if (i > 0) {
            const QPoint &previous = positions.last();
            // The room needed is measured from the left edge of the previous card: its own width,
            // 268 for the next card and 35 to spare.
            if (width - 35 < previous.x() + kEtiquetteCardWidth + 268) {
                ++row;
                column = 0;
            } else {
                ++column;
            }
        }
        positions << QPoint(column * 278 + 10, row * 190 + 10);
    }
    return positions;
}

// Null before the first window is built and after the owning one has let go, so callers test it.
TEtiquettes *EtiquettesFenetre()
{
    return EtiquettesGlobalesSlot().get();
}

TCodesDocuments *CodesEtiquettesFenetre()
{
    return CodesEtiquettesSlot().get();
}

TFrmEtiquettes2::TFrmEtiquettes2(QWidget *parent)
    : QWidget(parent), lblTitre(new QLabel(QStringLiteral("Gestionnaire d'étiquettes"), this)),
      ScrollBox1(new QScrollArea(this))
{
    setObjectName(QStringLiteral("FrmEtiquettes2"));
    setWindowTitle(QStringLiteral("Gestionnaire d'étiquettes"));
    lblTitre->setObjectName(QStringLiteral("lblTitre"));
    QFont titre = lblTitre->font();
    titre.setBold(true);
    titre.setPointSize(titre.pointSize() + 4);
    lblTitre->setFont(titre);
    ScrollBox1->setObjectName(QStringLiteral("ScrollBox1"));
    ScrollBox1->setFrameShape(QFrame::NoFrame);
    // The content keeps the size RefreshCards gives it, and the box scrolls when that is larger.
    ScrollBox1->setWidgetResizable(false);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(lblTitre);
    layout->addWidget(ScrollBox1, 1);

    // Must come before RefreshCards, which reads the list. A window opened while the slots are
    // full shares them and does not free them.
    if (!EtiquettesGlobalesSlot()) {
        EtiquettesGlobalesSlot() = std::make_unique<TEtiquettes>();
        CodesEtiquettesSlot() = std::make_unique<TCodesDocuments>(3);
        m_ownsGlobals = true;
    }
    RefreshCards();
}

TFrmEtiquettes2::~TFrmEtiquettes2()
{
    LibereGlobales();
}

// Called by both closeEvent and the destructor; clearing m_ownsGlobals makes the second call
// harmless. The card and selection pointers are dropped first, in a window that owns nothing too.
void TFrmEtiquettes2::LibereGlobales()
{
    m_cards.clear();
    m_selected = nullptr;
    if (!m_ownsGlobals)
        return;
    m_ownsGlobals = false;
    EtiquettesGlobalesSlot().reset();
    CodesEtiquettesSlot().reset();
}

void TFrmEtiquettes2::SetEcole(TEcole *ecole)
{
    m_ecole = ecole;
}

// Forgets the old cards and the selection before their widgets are deleted, then builds one card
// per format. With no list it leaves an empty box.
void TFrmEtiquettes2::RefreshCards()
{
    m_selected = nullptr;
    m_cards.clear();
    // The cards go with the old box's content: a fresh one replaces it.
    auto *content = new QWidget;
    content->setObjectName(QStringLiteral("ScrollBoxContenu"));
    TEtiquettes *formats = EtiquettesFenetre();
    const int count = formats ? formats->Count() : 0;
    const QList<QPoint> positions = EtiquetteCardPositions(count, ScrollBox1->width());
    QSize extent(0, 0);
    for (int i = 0; i < count; ++i) {
        QFrame *card = MakeCard(formats->GetItem(i), positions[i], content);
        m_cards << card;
        // right() is x + width - 1, so adding 11 leaves a margin of 10 beyond the last card; the
        // same holds for the bottom.
        extent = extent.expandedTo(QSize(card->geometry().right() + 11, card->geometry().bottom() + 11));
    }
    content->resize(extent);
    // takeWidget hands the old content back to the caller, so it is deleted here with its cards.
    // On the first call it is null, which delete accepts.
    delete ScrollBox1->takeWidget();
    ScrollBox1->setWidget(content);
}

QFrame *TFrmEtiquettes2::MakeCard(TEtiquette *format, QPoint at, QWidget *parent)
{
    auto *card = new QFrame(parent);
    card->setObjectName(QStringLiteral("Carte%1").arg(format->Id));
    card->setFrameShape(QFrame::StyledPanel);
    card->setGeometry(at.x(), at.y(), kEtiquetteCardWidth, kEtiquetteCardHeight);
    card->setAutoFillBackground(true);
    EtiquetteCardColour(card, EtiquetteButtonFace());
    // A bare pointer that the card does not own: the cards must be rebuilt once the list has
    // changed.
    card->setProperty(kEtiquetteCardFormat, QVariant::fromValue<void *>(format));
    card->installEventFilter(this);

    // Large labels are cut to 240 by 140 so that the drawing stays in the card's upper 150 units,
    // above the tick box and the name. A height of 100 is centred at y = 25, one of 140 at y = 5.
    const int w = std::min(ReportUnitsFromMm(format->Largeur), 240);
    const int h = std::min(ReportUnitsFromMm(format->Hauteur), 140);
    auto *rectangle = new TEtiquetteRectangle(card);
    rectangle->setObjectName(QStringLiteral("shpEtiquette"));
    rectangle->setGeometry((kEtiquetteCardWidth - w) / 2, (150 - h) / 2, w, h);
    rectangle->installEventFilter(this);

    auto *texte = new QTextEdit(rectangle);
    texte->setObjectName(QStringLiteral("reContenu"));
    texte->setFrameShape(QFrame::NoFrame);
    texte->setLineWrapMode(QTextEdit::NoWrap);
    texte->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    texte->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    texte->setReadOnly(true);
    texte->setEnabled(false);
    // Read as printed: black on white, not greyed.
    QPalette lisible = texte->palette();
    lisible.setColor(QPalette::Disabled, QPalette::Text, Qt::black);
    lisible.setColor(QPalette::Disabled, QPalette::Base, Qt::white);
    texte->setPalette(lisible);
    // Presses go through to the rectangle, which selects the card.
    texte->setAttribute(Qt::WA_TransparentForMouseEvents);
    // The max keeps the size from going negative for a label under 20 wide or 10 high.
    texte->setGeometry(10, 5, std::max(0, w - 20), std::max(0, h - 10));
    EtiquetteCardContent(texte, format->GetContenu());

    auto *check = new QCheckBox(card);
    check->setObjectName(QStringLiteral("chkEtiquette"));
    check->setGeometry(9, 150, 15, 17);
    // clicked comes from the user only, not from setChecked, so the ticks changed in SelectCard do
    // not call it again.
    connect(check, &QCheckBox::clicked, this, [this, check] { SelectCard(check); });

    auto *label = new QLabel(format->Nom, card);
    label->setObjectName(QStringLiteral("lblNom"));
    label->setGeometry(16, 152, 225, 15);
    label->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    label->setToolTip(format->ReferenceEtiq);
    label->installEventFilter(this);
    return card;
}

QCheckBox *TFrmEtiquettes2::CardCheckBox(QFrame *card)
{
    return card->findChild<QCheckBox *>(QStringLiteral("chkEtiquette"), Qt::FindDirectChildrenOnly);
}

QLabel *TFrmEtiquettes2::CardLabel(QFrame *card)
{
    return card->findChild<QLabel *>(QStringLiteral("lblNom"), Qt::FindDirectChildrenOnly);
}

QWidget *TFrmEtiquettes2::CardRectangle(QFrame *card)
{
    return card->findChild<QWidget *>(QStringLiteral("shpEtiquette"), Qt::FindDirectChildrenOnly);
}

QTextEdit *TFrmEtiquettes2::CardText(QFrame *card)
{
    // Searched at every depth, unlike the other parts, because the text lies inside the rectangle
    // and not directly in the card.
    return card->findChild<QTextEdit *>(QStringLiteral("reContenu"));
}

TEtiquette *TFrmEtiquettes2::CardFormat(QFrame *card)
{
    // The cast must name the same type that MakeCard stored as void *.
    return static_cast<TEtiquette *>(card->property(kEtiquetteCardFormat).value<void *>());
}

// Accepts the card itself or one of its direct children, and keeps at most one card ticked.
// Pressing the selected card again unticks it and leaves no selection.
void TFrmEtiquettes2::SelectCard(QWidget *clicked)
{
    if (!clicked)
        return;
    QFrame *card = nullptr;
    for (QFrame *c : m_cards)
        if (c == clicked || c == clicked->parentWidget())
            card = c;
    if (!card)
        return;
    QCheckBox *check = CardCheckBox(card);
    // A click on the tick box has already toggled it before this runs; toggling again would undo
    // the click.
    if (clicked != check)
        check->setChecked(!check->isChecked());
    for (QFrame *other : m_cards)
        if (other != card) {
            CardCheckBox(other)->setChecked(false);
            EtiquetteCardColour(other, EtiquetteButtonFace());
        }
    if (check->isChecked()) {
        EtiquetteCardColour(card, CardColour(kEtiquetteSelectionColour));
        m_selected = CardFormat(card);
    } else {
        EtiquetteCardColour(card, EtiquetteButtonFace());
        m_selected = nullptr;
    }
}

// Installed on the card, its rectangle and its name, but not on the tick box, which reports
// through clicked. Returning true ends the press here, so a press on a child does not also reach
// the card and toggle it twice.
bool TFrmEtiquettes2::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::MouseButtonPress &&
        static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton)
        if (auto *widget = qobject_cast<QWidget *>(watched)) {
            SelectCard(widget);
            return true;
        }
    return QWidget::eventFilter(watched, event);
}

void TFrmEtiquettes2::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // The number of columns depends on the width, so the cards are laid out again; the selection
    // goes with them.
    RefreshCards();
}

void TFrmEtiquettes2::closeEvent(QCloseEvent *event)
{
    // The cards go before the formats they point to.
    delete ScrollBox1->takeWidget();
    LibereGlobales();
    m_lastReport.reset();
    event->accept();
}

// True when the wizard was accepted. Nothing is saved here: the callers add the format to the list
// and save it.
bool TFrmEtiquettes2::Edite(TEtiquette *format)
{
    TWizEtiquettes wizard(this, this);
    wizard.LoadEtiquette(format);
    return ShowModal(wizard) == QDialog::Accepted;
}

void TFrmEtiquettes2::Nouveau()
{
    TEtiquettes *formats = EtiquettesFenetre();
    if (!formats)
        return;
    auto *format = new TEtiquette;
    if (!Edite(format)) {
        // Until AddEtiquette the new format belongs to this method, so a cancelled wizard must
        // free it.
        delete format;
        return;
    }
    formats->AddEtiquette(format);
    try {
        formats->Save();
    } catch (const Exception &e) {
        // A failed save only shows its message: the format stays in the list in memory and gets
        // its card below.
        ShowError(e.Message());
    }
    RefreshCards();
}

void TFrmEtiquettes2::Modifier()
{
    TEtiquettes *formats = EtiquettesFenetre();
    if (!formats || !m_selected || !Edite(m_selected))
        return;
    // The format passed here is already in the list, since m_selected comes from one of its cards.
    formats->AddEtiquette(m_selected);
    try {
        formats->Save();
    } catch (const Exception &e) {
        ShowError(e.Message());
    }
    RefreshCards();
}

void TFrmEtiquettes2::Supprimer()
{
    TEtiquettes *formats = EtiquettesFenetre();
    if (!formats)
        return;
    if (!m_selected) {
        ShowInfo(QStringLiteral("Veuillez choisir un modèle d'étiquette à supprimer"));
        return;
    }
    if (!AskWarning(QStringLiteral("Confirmez-vous la suppression de cette étiquette ?")))
        return;
    formats->DeleteEtiquette(m_selected);
    // Cleared before saving, because ShowError may open a box while the removed format would still
    // be selected.
    m_selected = nullptr;
    try {
        formats->Save();
    } catch (const Exception &e) {
        ShowError(e.Message());
    }
    RefreshCards();
}

void TFrmEtiquettes2::OffreImpression()
{
    if (!m_selected) {
        ShowInfo(QStringLiteral("Veuillez sélectionner un modèle d'étiquette."));
        return;
    }
    TPrintOfferMessage offre;
    offre.ChooseClasses = true;
    offre.ChooseStudents = true;
    offre.ChoosePeriod = false;
    offre.ChooseTeachers = false;
    offre.SelectedId = 0;
    // Names this window as the one making the offer. The printing itself starts when a
    // TPrintChoiceMessage reaches customEvent.
    offre.Sender = this;
    SendToAllWindows(offre);
}

// Uses the format selected when the choice arrives, not the one selected at the time of the offer;
// if the selection was lost in between, nothing is printed. The wait cursor covers only the
// gathering of the pupils and is restored before the report opens.
void TFrmEtiquettes2::Imprime(const TPrintChoiceMessage &choix)
{
    QApplication::setOverrideCursor(Qt::WaitCursor);
    m_eleves.clear();
    m_classes.clear();
    if (m_ecole && m_selected)
        m_eleves = LabelChoicePupils(*m_ecole, choix.Students, choix.SelectionTexts(), &m_classes);
    QApplication::restoreOverrideCursor();
    if (m_ecole && m_selected)
        Imprime(*m_selected, false, false);
}

// Takes the format as an argument, so it needs no selected card. Without a school the report is
// built with an empty list of pupils.
void TFrmEtiquettes2::PreviewEtiquette(TEtiquette *format, bool withFrames, bool diagnostic)
{
    if (!format)
        return;
    m_eleves = m_ecole ? LabelPreviewPupils(*m_ecole) : QList<TEleve *>();
    m_classes.clear();
    Imprime(*format, withFrames, diagnostic);
}

void TFrmEtiquettes2::Imprime(const TEtiquette &format, bool withFrames, bool diagnostic)
{
    const TCodesDocuments *codes = CodesEtiquettesFenetre();
    // The report is held in the window until the next one replaces it or the window closes.
    m_lastReport = BuildLabelReport(format, m_eleves, codes ? LabelCodesOf(*codes) : QList<TLabelCode>(),
                                    m_ecole, withFrames, diagnostic);
    m_lastReport->Report().ShowReport();
}

void TFrmEtiquettes2::customEvent(QEvent *event)
{
    // The print choice carries data and is recognised by FromEvent; the messages in the switch are
    // told apart by their number alone.
    if (const TPrintChoiceMessage *choix = TPrintChoiceMessage::FromEvent(event)) {
        Imprime(*choix);
        return;
    }
    switch (static_cast<int>(event->type())) {
    case MSG_IMPRESSION:
        OffreImpression();
        break;
    case MSG_NOUVEAU:
        Nouveau();
        break;
    case MSG_MODIFIER:
        Modifier();
        break;
    case MSG_SUPPRIMER:
        Supprimer();
        break;
    case MSG_ANNEE_CHANGEE:
        // Without a main window the previous school is kept.
        if (TFrmMain *main = TFrmMain::Instance())
            m_ecole = main->Ecole();
        break;
    default:
        QWidget::customEvent(event);
        break;
    }
}

// Registers the same window under two modules, each with its own button name.
void RegisterEtiquettesCommands()
{
    const struct
    {
        int module;
        const char *objectName;
    } commandes[] = {
        {kModuleSignaletique, "btnGestionnaireEtiquettes"},
        {int(ModulesDroits.indexOf(QStringLiteral("Etablissement"))),
         "btnGestionnaireEtiquettesEtablissement"},
    };
    for (const auto &c : commandes) {
        TModuleCommand command;
        command.Module = c.module;
        command.ObjectName = QLatin1String(c.objectName);
        command.Caption = QStringLiteral("Gestionnaire d'étiquettes");
        command.Action = [](TFrmMain &main) {
            main.DockModuleForm([](QWidget *parent) { return new TFrmEtiquettes2(parent); }, 0);
            // The docked form is read back from the main window and its type checked, so nothing
            // more is done if another form is there. The school is set before the window is shown.
            auto *form = qobject_cast<TFrmEtiquettes2 *>(main.DockedForm());
            if (!form)
                return;
            form->SetEcole(main.Ecole());
            form->show();
        };
        RegisterModuleCommand(std::move(command));
    }
}
