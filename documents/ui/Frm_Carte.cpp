/*
 * Lets the user lay out the student card on a mock-up drawn at three pixels a millimetre, then
 * save or print it. Showing the window builds a TCarte, which holds the layout, and fills the list
 * and boxes from it. User changes go to the card through small handlers, and the panel of the
 * selected component is filled again from the card where its answer may differ from what was
 * asked. List rows and card components share the same index. Messages from the other windows
 * trigger saving, printing and the change of year. Closing offers to save a changed layout, then
 * frees the card.
 */
#include "documents/ui/Frm_Carte.h"

#include "core/Database.h"
#include "core/GlobalRecords.h"
#include "core/base/Messages.h"
#include "core/base/TextRoutines.h"
#include "core/base/ui/ModalRunner.h"
#include "core/ui/LargeurColonne.h"
#include "documents/CardModel.h"
#include "documents/ui/Class_Carte.h"
#include "model/school/QUIOCLASSE.h"
#include "model/student/Class_Eleve.h"
#include "platform/TQuery.h"
#include "platform/report/ui/Frm_Apercu.h"
#include "shell/Frm_Main.h"
#include "shell/WindowMessages.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QCloseEvent>
#include <QColorDialog>
#include <QDir>
#include <QFileDialog>
#include <QFocusEvent>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QStandardPaths>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>

namespace {

// The designer's grey working area (a 0x00BBGGRR value).
constexpr int kFrmCarteDesignColour = 10658466;
// The left edge also fixes the other widths: the settings column gets 415 - 15 = 400 pixels and
// the window is at least 415 + 310 = 725 wide.
constexpr int kFrmCarteDesignLeft = 415;
constexpr int kFrmCarteDesignTop = 30;

// The photo the mock-up shows while the layout is designed: a grey
// silhouette of the default photo's size (33 x 44 mm at 3 pixels a mm).
QImage FrmCarteDefaultPhoto()
{
    QImage photo(99, 132, QImage::Format_RGB32);
    photo.fill(QColor(0xE4, 0xE4, 0xE4));
    QPainter p(&photo);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0x9A, 0x9A, 0x9A));
    p.drawEllipse(QPointF(49.5, 48), 24, 28);
    // The shoulders run from y = 86 to 176 while the picture ends at 132, so only the upper part
    // of this ellipse is drawn.
    p.drawEllipse(QRectF(9, 86, 81, 90));
    return photo;
}

// Six characters hold at most 999999, well inside an int. A failed toInt on such a box therefore
// means that the text is no whole number, not that it overflowed.
QLineEdit *FrmCarteNumberEdit(const char *name, QWidget *parent, int maxLength = 6)
{
    auto *edit = new QLineEdit(parent);
    edit->setObjectName(QLatin1String(name));
    edit->setMaxLength(maxLength);
    edit->setFixedWidth(56);
    edit->setAlignment(Qt::AlignRight);
    return edit;
}

// The arrows keep a pointer to their box, so the box must exist first. Members are initialised in
// the order the class declares them, whatever the order of the constructor's list: each edit has
// to stay declared before its arrows.
TUpDown *FrmCarteUpDown(const char *name, QLineEdit *edit, int min, int max, QWidget *parent)
{
    auto *updown = new TUpDown(edit, min, max, parent);
    updown->setObjectName(QLatin1String(name));
    return updown;
}

// A caption, a number box and its arrows on one row of a grid.
void FrmCarteNumberRow(QGridLayout *grid, int row, const QString &caption, QLineEdit *edit, TUpDown *updown)
{
    // The caption takes its parent from the grid, so the grid must already be installed on its
    // panel when a row is added.
    auto *label = new QLabel(caption, grid->parentWidget());
    label->setBuddy(edit);
    grid->addWidget(label, row, 0);
    auto *box = new QHBoxLayout;
    box->setSpacing(0);
    box->addWidget(edit);
    box->addWidget(updown);
    box->addStretch(1);
    grid->addLayout(box, row, 1);
}

QString FrmCarteNumber(int value)
{
    return QString::number(value);
}

bool FrmCarteParamExists(const QString &code)
{
    // A count gives one row even when nothing matches, so the first field can be read without
    // testing for an empty result.
    TQuery q(DataModule1->DBItm);
    q.SQL().Add(QStringLiteral("SELECT COUNT(*) FROM PARAM WHERE CODE_PARAM = :sCode"));
    q.ParamByName(QStringLiteral("sCode")).SetAsString(code);
    q.Open();
    return q.Fields(0).AsInteger() > 0;
}

} // namespace

// ---------------------------------------------------------------- TUpDown

TUpDown::TUpDown(QLineEdit *associate, int min, int max, QWidget *parent)
    : QWidget(parent), btnUp(new QToolButton(this)), btnDown(new QToolButton(this)), m_associate(associate),
      m_min(min), m_max(max), m_last(min)
{
    btnUp->setArrowType(Qt::UpArrow);
    btnDown->setArrowType(Qt::DownArrow);
    for (QToolButton *b : {btnUp, btnDown}) {
        // The box keeps the focus: its leaving is what checks it.
        b->setFocusPolicy(Qt::NoFocus);
        // Holding an arrow down repeats its click, and each repeat goes through Step and applies
        // the new value to the card.
        b->setAutoRepeat(true);
        b->setFixedSize(16, 11);
    }
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(btnUp);
    layout->addWidget(btnDown);
    connect(btnUp, &QToolButton::clicked, this, [this] { Step(+1); });
    connect(btnDown, &QToolButton::clicked, this, [this] { Step(-1); });
}

// The step starts from what the box shows, so a number just typed counts even before the box is
// left. Only when the text is no number does it start from the last value these arrows set, or
// from the minimum if they have set none.
void TUpDown::Step(int delta)
{
    bool ok = false;
    const int shown = m_associate->text().trimmed().toInt(&ok);
    const int from = ok ? shown : m_last;
    // SetMax can bring the maximum below the minimum, and std::clamp needs ordered bounds; the
    // range then shrinks to the minimum alone. With limits 0 to 100, a box showing 250 goes to 100
    // on a click up, since 251 is clamped.
    m_last = std::clamp(from + delta, m_min, std::max(m_min, m_max));
    m_associate->setText(QString::number(m_last));
    // Emitted even when the limit kept the number unchanged, and after the text is set, because
    // the handlers read the box and receive no value.
    Q_EMIT Clicked();
}

// ---------------------------------------------------------------- shared

bool ListMixesLevels(const QList<TEleve *> &eleves)
{
    // One flag for each kind of class; the loop stops as soon as both are set. Null entries are
    // skipped, and an empty list counts as not mixed.
    bool fondamental = false, autre = false;
    for (TEleve *eleve : eleves) {
        if (!eleve)
            continue;
        (eleve->IsClasseFondamentale() ? fondamental : autre) = true;
        if (fondamental && autre)
            return true;
    }
    return false;
}

QString CardMixedLevelsMessage()
{
    return QStringLiteral(
        "Vous ne pouvez pas imprimer simultanément des élèves du fondamental et du secondaire si "
        "vous utilisez 2 modèles de cartes différentes");
}

bool AskNarrowBarcodeContinue()
{
    return AskConfirmation(
        QStringLiteral("La largeur du code à barre est inférieure au minimum requis (35mm).") + CRLF +
        QStringLiteral("Si vous poursuivez l'impression, les codes seront illisibles.") + CRLF +
        QStringLiteral("Souhaitez-vous continuer la procédure ?"));
}

// ---------------------------------------------------------------- TFrmCarte

TFrmCarte::TFrmCarte(QWidget *parent)
    : QWidget(parent), chklstCompo(new QListWidget(this)),
      edCarteHaut(FrmCarteNumberEdit("edCarteHaut", this)),
      updHaut(FrmCarteUpDown("updHaut", edCarteHaut, 0, 100, this)),
      edCarteLargeur(FrmCarteNumberEdit("edCarteLargeur", this)),
      updLarg(FrmCarteUpDown("updLarg", edCarteLargeur, 0, 100, this)),
      cbTransparent(new QCheckBox(QStringLiteral("Afficher la taille des zones"), this)),
      rbA4(new QRadioButton(QStringLiteral("A4 "), this)),
      rbCarte(new QRadioButton(QStringLiteral("Carte bancaire"), this)),
      rbOui(new QRadioButton(QStringLiteral("Oui"), this)),
      rbNon(new QRadioButton(QStringLiteral("Non"), this)), edFormatImpress(new QLineEdit(this)),
      edCouleur(new QLineEdit(this)), PanComposant(new QFrame(this)),
      lblNomComposant(new QLabel(PanComposant)), edLblGauche(FrmCarteNumberEdit("edLblGauche", PanComposant)),
      updLblGauche(FrmCarteUpDown("updLblGauche", edLblGauche, 1, 999, PanComposant)),
      edLblHaut(FrmCarteNumberEdit("edLblHaut", PanComposant)),
      updLblHaut(FrmCarteUpDown("updLblHaut", edLblHaut, 1, 999, PanComposant)),
      edLblTaille(FrmCarteNumberEdit("edLblTaille", PanComposant)),
      updLblTaille(FrmCarteUpDown("updLblTaille", edLblTaille, 1, 99, PanComposant)),
      cbGras(new QCheckBox(QStringLiteral(" Gras"), PanComposant)),
      cbItalique(new QCheckBox(QStringLiteral("Italique"), PanComposant)),
      cbSouligne(new QCheckBox(QStringLiteral("  Souligné   "), PanComposant)),
      edCustomLabel(new QLineEdit(PanComposant)), edCouleurTexte(new QLineEdit(PanComposant)),
      Button1(new QPushButton(QStringLiteral("..."), PanComposant)), PanComposantImage(new QFrame(this)),
      lblNomComposant2(new QLabel(PanComposantImage)),
      edImgGauche(FrmCarteNumberEdit("edImgGauche", PanComposantImage)),
      updImgGauche(FrmCarteUpDown("updImgGauche", edImgGauche, -1, 999, PanComposantImage)),
      edImgHaut(FrmCarteNumberEdit("edImgHaut", PanComposantImage)),
      updImgHaut(FrmCarteUpDown("updImgHaut", edImgHaut, -1, 999, PanComposantImage)),
      edImgLarg(FrmCarteNumberEdit("edImgLarg", PanComposantImage)),
      updImgLarg(FrmCarteUpDown("updImgLarg", edImgLarg, 0, 999, PanComposantImage)),
      edImgHauteur(FrmCarteNumberEdit("edImgHauteur", PanComposantImage)),
      updImgHauteur(FrmCarteUpDown("updImgHauteur", edImgHauteur, 0, 999, PanComposantImage)),
      cbRatio(new QCheckBox(QStringLiteral("Ratio"), PanComposantImage)),
      PanBackground(new QFrame(PanComposantImage)),
      btnAjoutFait(new QPushButton(QStringLiteral("Importer l'image d'arrière-plan"), PanBackground)),
      SpeedButton1(new QPushButton(QStringLiteral("Enlever l'image d'arrière-plan"), PanBackground)),
      Button2(new QPushButton(QStringLiteral("Exporte le background"), PanBackground)),
      PanDesign(new QFrame(this)), imgPhotoDefault(FrmCarteDefaultPhoto()),
      m_groupeFormat(new QButtonGroup(this)), m_groupeCouleur(new QButtonGroup(this))
{
    setObjectName(QStringLiteral("FrmCarte"));
    setWindowTitle(QStringLiteral("Définition de la carte d'étudiant"));
    chklstCompo->setObjectName(QStringLiteral("chklstCompo"));
    cbTransparent->setObjectName(QStringLiteral("cbTransparent"));
    cbTransparent->setChecked(true);
    rbA4->setObjectName(QStringLiteral("rbA4"));
    rbCarte->setObjectName(QStringLiteral("rbCarte"));
    rbOui->setObjectName(QStringLiteral("rbOui"));
    rbNon->setObjectName(QStringLiteral("rbNon"));
    // The four radio buttons end up under the same parent, where Qt would let only one of them be
    // checked. The two groups keep the paper format and the colour choice independent.
    m_groupeFormat->addButton(rbA4);
    m_groupeFormat->addButton(rbCarte);
    m_groupeCouleur->addButton(rbOui);
    m_groupeCouleur->addButton(rbNon);
    edFormatImpress->setObjectName(QStringLiteral("edFormatImpress"));
    edCouleur->setObjectName(QStringLiteral("edCouleur"));
    // These two boxes are never shown. They hold the print settings as text, and their modified
    // flag tells Enregistrer which setting to write.
    edFormatImpress->hide();
    edCouleur->hide();
    PanComposant->setObjectName(QStringLiteral("PanComposant"));
    lblNomComposant->setObjectName(QStringLiteral("lblNomComposant"));
    cbGras->setObjectName(QStringLiteral("cbGras"));
    cbItalique->setObjectName(QStringLiteral("cbItalique"));
    cbSouligne->setObjectName(QStringLiteral("cbSouligne"));
    edCustomLabel->setObjectName(QStringLiteral("edCustomLabel"));
    LieAColonne(edCustomLabel, QStringLiteral("CARTE"), QStringLiteral("LIBELLE"));
    edCouleurTexte->setObjectName(QStringLiteral("edCouleurTexte"));
    // This box is only a colour swatch: ShowSwatch paints its base colour, and the value itself is
    // kept in m_swatchColour.
    edCouleurTexte->setReadOnly(true);
    edCouleurTexte->setFixedWidth(56);
    edCouleurTexte->setAutoFillBackground(true);
    Button1->setObjectName(QStringLiteral("Button1"));
    Button1->setFixedWidth(28);
    PanComposantImage->setObjectName(QStringLiteral("PanComposantImage"));
    lblNomComposant2->setObjectName(QStringLiteral("lblNomComposant2"));
    cbRatio->setObjectName(QStringLiteral("cbRatio"));
    PanBackground->setObjectName(QStringLiteral("PanBackground"));
    btnAjoutFait->setObjectName(QStringLiteral("btnAjoutFait"));
    SpeedButton1->setObjectName(QStringLiteral("SpeedButton1"));
    Button2->setObjectName(QStringLiteral("Button2"));
    PanDesign->setObjectName(QStringLiteral("PanDesign"));
    PanDesign->setFrameShape(QFrame::NoFrame);
    PanDesign->setAutoFillBackground(true);
    QPalette grey = PanDesign->palette();
    grey.setColor(QPalette::Window, CardColour(kFrmCarteDesignColour));
    PanDesign->setPalette(grey);
    for (QLabel *name : {lblNomComposant, lblNomComposant2}) {
        QFont bold = name->font();
        bold.setBold(true);
        name->setFont(bold);
    }

    // The controls on the left, the card on the right at its fixed place.
    auto *colonne = new QWidget(this);
    colonne->setObjectName(QStringLiteral("panReglages"));
    auto *reglages = new QVBoxLayout(colonne);
    reglages->setContentsMargins(0, 0, 0, 0);
    auto *titre = new QLabel(QStringLiteral("Définition de la carte d'étudiant"), colonne);
    QFont grand = titre->font();
    grand.setBold(true);
    grand.setPointSize(12);
    titre->setFont(grand);
    reglages->addWidget(titre);

    auto *groupeListe = new QGroupBox(QStringLiteral("Liste des composants"), colonne);
    auto *liste = new QVBoxLayout(groupeListe);
    chklstCompo->setParent(groupeListe);
    chklstCompo->setMinimumHeight(150);
    liste->addWidget(chklstCompo);
    reglages->addWidget(groupeListe);

    auto *groupeCarte = new QGroupBox(QStringLiteral("Carte"), colonne);
    auto *carte = new QGridLayout(groupeCarte);
    for (QWidget *w : {static_cast<QWidget *>(edCarteHaut), static_cast<QWidget *>(updHaut),
                       static_cast<QWidget *>(edCarteLargeur), static_cast<QWidget *>(updLarg),
                       static_cast<QWidget *>(cbTransparent)})
        w->setParent(groupeCarte);
    FrmCarteNumberRow(carte, 0, QStringLiteral("Hauteur (mm):"), edCarteHaut, updHaut);
    FrmCarteNumberRow(carte, 1, QStringLiteral("Largeur (mm):"), edCarteLargeur, updLarg);
    carte->addWidget(cbTransparent, 2, 0, 1, 2);
    reglages->addWidget(groupeCarte);

    auto *groupeImpression = new QGroupBox(QStringLiteral("Paramètres d'impression"), colonne);
    auto *impression = new QGridLayout(groupeImpression);
    for (QWidget *w : {rbA4, rbCarte, rbOui, rbNon})
        w->setParent(groupeImpression);
    impression->addWidget(new QLabel(QStringLiteral("Format du papier:"), groupeImpression), 0, 0);
    impression->addWidget(rbA4, 0, 1);
    impression->addWidget(rbCarte, 0, 2);
    impression->addWidget(new QLabel(QStringLiteral("Type de sortie en couleur:"), groupeImpression), 1, 0);
    impression->addWidget(rbOui, 1, 1);
    impression->addWidget(rbNon, 1, 2);
    reglages->addWidget(groupeImpression);

    auto *label = new QGridLayout(PanComposant);
    label->addWidget(lblNomComposant, 0, 0, 1, 2);
    FrmCarteNumberRow(label, 1, QStringLiteral("Pos. gauche (mm):"), edLblGauche, updLblGauche);
    FrmCarteNumberRow(label, 2, QStringLiteral("Pos. haut (mm):"), edLblHaut, updLblHaut);
    FrmCarteNumberRow(label, 3, QStringLiteral("Taille de la police:"), edLblTaille, updLblTaille);
    auto *styles = new QHBoxLayout;
    styles->addWidget(cbGras);
    styles->addWidget(cbItalique);
    styles->addWidget(cbSouligne);
    styles->addStretch(1);
    label->addLayout(styles, 4, 0, 1, 2);
    label->addWidget(new QLabel(QStringLiteral("Libellé libre:"), PanComposant), 5, 0);
    label->addWidget(edCustomLabel, 5, 1);
    label->addWidget(new QLabel(QStringLiteral("Couleur du texte:"), PanComposant), 6, 0);
    auto *couleur = new QHBoxLayout;
    couleur->addWidget(edCouleurTexte);
    couleur->addWidget(Button1);
    couleur->addStretch(1);
    label->addLayout(couleur, 6, 1);
    reglages->addWidget(PanComposant);

    auto *image = new QGridLayout(PanComposantImage);
    image->addWidget(lblNomComposant2, 0, 0, 1, 2);
    FrmCarteNumberRow(image, 1, QStringLiteral("Pos. gauche (mm):"), edImgGauche, updImgGauche);
    FrmCarteNumberRow(image, 2, QStringLiteral("Pos. haut (mm):"), edImgHaut, updImgHaut);
    FrmCarteNumberRow(image, 3, QStringLiteral("Largeur (mm):"), edImgLarg, updImgLarg);
    FrmCarteNumberRow(image, 4, QStringLiteral("Hauteur (mm):"), edImgHauteur, updImgHauteur);
    image->addWidget(cbRatio, 5, 0, 1, 2);
    auto *fond = new QVBoxLayout(PanBackground);
    fond->setContentsMargins(0, 0, 0, 0);
    fond->addWidget(btnAjoutFait);
    fond->addWidget(SpeedButton1);
    fond->addWidget(Button2);
    image->addWidget(PanBackground, 6, 0, 1, 2);
    reglages->addWidget(PanComposantImage);
    // Hidden before the column is measured below, because a layout leaves hidden widgets out of
    // its size hint.
    PanComposantImage->hide();
    reglages->addStretch(1);

    // Room for the taller of the two settings panels, which take turns.
    const int tour = std::max(0, PanComposantImage->sizeHint().height() - PanComposant->sizeHint().height());
    colonne->setGeometry(5, 5, kFrmCarteDesignLeft - 15, colonne->sizeHint().height() + tour);
    // A provisional size: FormShow sets the real one once the card's largest dimensions are known.
    PanDesign->setGeometry(kFrmCarteDesignLeft, kFrmCarteDesignTop, 300, 300);
    setMinimumSize(kFrmCarteDesignLeft + 310, std::max(colonne->height() + 10, kFrmCarteDesignTop + 310));

    // Ties each number box to its arrows and to the method that sends its value to the card. Arrow
    // clicks and typed numbers both go through this table, so a new box needs only a line here to
    // get both. The font size uses cbGrasClick because size, style and colour are sent to the card
    // together.
    m_numberBoxes = {
        {edCarteHaut, updHaut, &TFrmCarte::updHautClick},
        {edCarteLargeur, updLarg, &TFrmCarte::updLargClick},
        {edLblGauche, updLblGauche, &TFrmCarte::updLblPositionClick},
        {edLblHaut, updLblHaut, &TFrmCarte::updLblPositionClick},
        {edLblTaille, updLblTaille, &TFrmCarte::cbGrasClick},
        {edImgGauche, updImgGauche, &TFrmCarte::updImgPositionClick},
        {edImgHaut, updImgHaut, &TFrmCarte::updImgPositionClick},
        // The older window applied a typed size only through its arrows.
        {edImgLarg, updImgLarg, &TFrmCarte::updImgLargClick},
        {edImgHauteur, updImgHauteur, &TFrmCarte::updImgHauteurClick},
    };
    for (const NumberBox &box : m_numberBoxes) {
        // The filter sees the box gain and lose the focus, which is how typed numbers are checked
        // and applied.
        box.edit->installEventFilter(this);
        connect(box.updown, &TUpDown::Clicked, this, box.apply);
    }

    connect(chklstCompo, &QListWidget::currentRowChanged, this, [this] { chklstCompoClick(); });
    // This signal comes with any change to a line, including those made while the list is filled,
    // hence the blocker and the m_filling test on that path.
    connect(chklstCompo, &QListWidget::itemChanged, this, &TFrmCarte::chklstCompoClickCheck);
    // The clicked signal comes from the user only. ShowComponent can call setChecked on these
    // boxes without sending a style back to the card.
    for (QCheckBox *style : {cbGras, cbItalique, cbSouligne})
        connect(style, &QCheckBox::clicked, this, &TFrmCarte::cbGrasClick);
    // For the same reason textEdited is used and not textChanged: filling the box from the card
    // does not write to the card.
    connect(edCustomLabel, &QLineEdit::textEdited, this, &TFrmCarte::edCustomLabelChange);
    connect(cbTransparent, &QCheckBox::clicked, this, &TFrmCarte::cbTransparentClick);
    connect(rbA4, &QRadioButton::clicked, this, &TFrmCarte::rbA4Click);
    connect(rbCarte, &QRadioButton::clicked, this, &TFrmCarte::rbA4Click);
    connect(rbOui, &QRadioButton::clicked, this, &TFrmCarte::rbOuiClick);
    connect(rbNon, &QRadioButton::clicked, this, &TFrmCarte::rbOuiClick);
    connect(Button1, &QPushButton::clicked, this, &TFrmCarte::Button1Click);
    connect(btnAjoutFait, &QPushButton::clicked, this, &TFrmCarte::btnAjoutFaitClick);
    connect(SpeedButton1, &QPushButton::clicked, this, &TFrmCarte::SpeedButton1Click);
    connect(Button2, &QPushButton::clicked, this, &TFrmCarte::Button2Click);
}

TFrmCarte::~TFrmCarte()
{
    // A focused box loses its focus while the window is taken apart: its
    // leaving must not be checked then.
    for (const NumberBox &box : m_numberBoxes)
        box.edit->removeEventFilter(this);
}

// Gives -1 when no line is current, as with an empty list. Callers must test for it before using
// the result as a component index.
int TFrmCarte::SelectedComponent() const
{
    return chklstCompo->currentRow();
}

// FormShow runs at each show event, not just the first, so it has to cope with a card that already
// exists.
void TFrmCarte::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    FormShow();
}

void TFrmCarte::FormShow()
{
    // A picture that cannot be read is said by the loader and left out.
    QImage fond;
    // Loaded before the card is made, because the card receives the picture through its
    // constructor.
    DataModule1->LoadSchoolImage(BackgroundImageId(), fond);
    ImgBackGround = fond;
    // The card is built once and kept until FreeCarte. A window shown again after closing
    // therefore starts from a new card.
    if (!m_carte) {
        m_carte = std::make_unique<TCarte>(PanDesign, 0, 0, imgPhotoDefault, ImgBackGround, m_fondamental);
        // Made inside an area already on screen: shown by hand.
        if (m_carte->CardPanel)
            m_carte->CardPanel->show();
    }
    // The close is posted to the event loop so that the show event in progress can finish first.
    // The rest of the filling is skipped, and closeEvent asks nothing for a card that is not
    // valid.
    if (!m_carte->IsValid) {
        // After the card's messages the window has nothing to show.
        QTimer::singleShot(0, this, [this] { close(); });
        return;
    }
    // The area takes the largest card allowed, not the current one, at three pixels a millimetre:
    // a maximum width of 100 gives 300 pixels.
    PanDesign->setGeometry(kFrmCarteDesignLeft, kFrmCarteDesignTop, m_carte->MaxWidth * 3,
                           m_carte->MaxHeight * 3);

    {
        // Setting the flags and the tick of a line changes the item. Without the blocker and this
        // flag, each line added would be taken for a user's click and sent back to the card.
        m_filling = true;
        const QSignalBlocker bloque(chklstCompo);
        chklstCompo->clear();
        QStringList libelles;
        m_carte->ListComponents(libelles);
        // Lines are added in the order the card lists its components. The other methods use a row
        // number directly as a component index, so the list must not be sorted or filtered.
        for (int i = 0; i < libelles.size(); ++i) {
            auto *item = new QListWidgetItem(libelles[i], chklstCompo);
            item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
            TInfoComposant info;
            m_carte->GetComponentInfo(i, info);
            item->setCheckState(info.Visible ? Qt::Checked : Qt::Unchecked);
        }
        // The selection is made silently while signals are blocked, which is why the end of this
        // method calls ShowComponent itself.
        chklstCompo->setCurrentRow(0);
        m_filling = false;
    }

    edCarteHaut->setText(FrmCarteNumber(m_carte->CardHeight));
    edCarteLargeur->setText(FrmCarteNumber(m_carte->CardWidth));
    // The card's own limits replace the 100 given to these arrows in the constructor, and typed
    // values are checked against them too.
    updHaut->SetMax(m_carte->MaxHeight);
    updLarg->SetMax(m_carte->MaxWidth);

    // Checking a radio button runs its click: both settings count as changed
    // from here on, as they always did.
    const TCardSettings settings = ReadCardSettings(*DataModule1->DBItm);
    // Only 1 selects the bank card format; any other stored value selects A4, and rbA4Click then
    // rewrites this box as 0.
    edFormatImpress->setText(FrmCarteNumber(settings.formatCarte));
    (settings.formatCarte == 1 ? rbCarte : rbA4)->setChecked(true);
    // setChecked does not emit clicked, so the handler is called by hand. It also makes the
    // mock-up's border match the chosen format.
    rbA4Click();
    edCouleur->setText(settings.couleurSortie ? QStringLiteral("1") : QStringLiteral("0"));
    (settings.couleurSortie ? rbOui : rbNon)->setChecked(true);
    rbOuiClick();

    ShowComponent(SelectedComponent());
}

// Reads back from the card how far a component may now be moved. It is needed after a resize,
// since the room left depends on the size the component takes.
void TFrmCarte::SetPositionLimits(TUpDown *left, TUpDown *top, int index)
{
    TInfoComposant info;
    m_carte->GetComponentInfo(index, info);
    left->SetMax(info.MaxX);
    top->SetMax(info.MaxY);
}

void TFrmCarte::ShowSwatch(int colour)
{
    // The value is kept beside the painted colour because cbGrasClick sends this number to the
    // card and does not read the palette.
    m_swatchColour = colour;
    QPalette palette = edCouleurTexte->palette();
    palette.setColor(QPalette::Base, CardColour(colour));
    edCouleurTexte->setPalette(palette);
}

void TFrmCarte::ShowComponent(int index)
{
    // Covers the window without a card, the empty list (-1) and an index past the last component;
    // the panel then stays as it is.
    if (!m_carte || index < 0 || index >= m_carte->Count)
        return;
    TInfoComposant info;
    m_carte->GetComponentInfo(index, info);
    const QListWidgetItem *line = chklstCompo->item(index);
    // The tick in the list decides whether the settings can be edited: an unticked component still
    // shows its values, but in a disabled panel.
    const bool coche = line && line->checkState() == Qt::Checked;
    // Must be set before a panel is hidden or disabled. That can take the focus from one of its
    // boxes, and the event filter may then run the box's handler; with the flag on, the handler
    // returns before it writes to the card.
    m_filling = true;
    // Kind 0 is a picture, with a position and a size in millimetres; any other kind is a label,
    // with a position and a font. The two panels are never shown together.
    if (info.Kind == 0) {
        PanComposant->hide();
        PanComposantImage->show();
        PanComposantImage->setEnabled(coche);
        lblNomComposant2->setText(info.Libelle);
        updImgGauche->SetMax(info.MaxX);
        updImgHaut->SetMax(info.MaxY);
        edImgGauche->setText(FrmCarteNumber(info.PosX));
        edImgHaut->setText(FrmCarteNumber(info.PosY));
        edImgLarg->setText(FrmCarteNumber(info.Largeur));
        edImgHauteur->setText(FrmCarteNumber(info.Hauteur));
        // The import, removal and export buttons concern the background only, so they are hidden
        // for the other pictures.
        PanBackground->setVisible(m_carte->Components[index].Code == QLatin1String("BACKGROUND"));
    } else {
        PanComposantImage->hide();
        PanComposant->show();
        PanComposant->setEnabled(coche);
        lblNomComposant->setText(info.Libelle);
        updLblGauche->SetMax(info.MaxX);
        updLblHaut->SetMax(info.MaxY);
        // This must follow each change of label: cbGrasClick sends the stored colour along with
        // the size and style. Without it, changing the size of one label would give it the colour
        // of the label shown before.
        ShowSwatch(info.FontColor);
        edLblGauche->setText(FrmCarteNumber(info.PosX));
        edLblHaut->setText(FrmCarteNumber(info.PosY));
        edLblTaille->setText(FrmCarteNumber(info.FontSize));
        // The style is a set of bits, tested one by one here and put together again in
        // cbGrasClick; the two places must use the same constants.
        cbGras->setChecked(info.FontStyle & kCardFontBold);
        cbItalique->setChecked(info.FontStyle & kCardFontItalic);
        cbSouligne->setChecked(info.FontStyle & kCardFontUnderline);
        QPalette palette = edCustomLabel->palette();
        if (info.IsCustom) {
            edCustomLabel->setText(info.CustomLibelle);
            palette.setColor(QPalette::Base, Qt::white);
            edCustomLabel->setReadOnly(false);
        } else {
            // The text of an ordinary label cannot be changed here, so the box is emptied, greyed
            // and made read-only.
            edCustomLabel->clear();
            palette.setColor(QPalette::Base, palette.color(QPalette::Button));
            edCustomLabel->setReadOnly(true);
        }
        edCustomLabel->setPalette(palette);
    }
    m_filling = false;
}

// Text that is no number gives 0. Typed values are checked by ValidateEdit first, but an arrow
// click can read the neighbouring box as it stands.
int TFrmCarte::BoxValue(const QLineEdit *edit)
{
    return edit->text().trimmed().toInt();
}

// Leaves the box with a number inside its limits, or with the text it had on entry. m_enteredText
// must therefore have been stored when the box gained the focus. The user is told in both cases.
void TFrmCarte::ValidateEdit(QLineEdit *edit, TUpDown *updown)
{
    bool ok = false;
    const QString typed = edit->text();
    const int value = typed.trimmed().toInt(&ok);
    if (!ok) {
        // With the earlier text back, the event filter finds no difference and does not call the
        // handler.
        edit->setText(m_enteredText);
        ShowWarning(
            QStringLiteral("« %1 » n'est pas un nombre entier : la valeur précédente (%2) est rétablie.")
                .arg(typed, m_enteredText));
        return;
    }
    // The same range as in TUpDown::Step, including a maximum below the minimum. With limits 1 to
    // 999, a typed 0 becomes 1; 25 passes without a message.
    const int bound = std::clamp(value, updown->Min(), std::max(updown->Min(), updown->Max()));
    if (bound != value) {
        edit->setText(FrmCarteNumber(bound));
        ShowWarning(QStringLiteral("La valeur %1 est en dehors des limites permises (de %2 à %3) : elle est "
                                   "remplacée par %4.")
                        .arg(value)
                        .arg(updown->Min())
                        .arg(std::max(updown->Min(), updown->Max()))
                        .arg(bound));
    }
}

bool TFrmCarte::eventFilter(QObject *watched, QEvent *event)
{
    // The cast to QFocusEvent below is valid for these event types only.
    if (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut) {
        const Qt::FocusReason reason = static_cast<QFocusEvent *>(event)->reason();
        // Another application or a pop-up taking the focus is no entering
        // or leaving of the box.
        if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason) {
            for (const NumberBox &box : m_numberBoxes) {
                if (box.edit != watched)
                    continue;
                if (event->type() == QEvent::FocusIn) {
                    // Kept for two uses: the value to restore after a wrong entry, and the
                    // reference that tells whether the box has changed when it is left.
                    RememberEditText(box.edit->text());
                } else if (!box.edit->isReadOnly() && box.edit->isEnabled()) {
                    // The check comes before the handler, which reads the box again and must find
                    // the corrected number. If the arrows changed the box while it had the focus,
                    // its text differs as well, and the handler runs once more with the same value
                    // on leaving.
                    ValidateEdit(box.edit, box.updown);
                    // A box left as it was changes nothing: passing through
                    // the photo's size must not count as a change of layout.
                    if (box.edit->text() != m_enteredText)
                        (this->*box.apply)();
                }
                break;
            }
        }
    }
    // The event is passed on, so the box still handles its own gain or loss of focus.
    return QWidget::eventFilter(watched, event);
}

void TFrmCarte::chklstCompoClick()
{
    if (!m_filling)
        ShowComponent(SelectedComponent());
}

void TFrmCarte::chklstCompoClickCheck(QListWidgetItem *item)
{
    if (!m_carte || m_filling || !item)
        return;
    const int index = chklstCompo->row(item);
    // The card is told first, because ShowComponent reads its information back. Selecting another
    // row then shows the component through currentRowChanged; a row already current sends no such
    // signal, hence the direct call in that case.
    m_carte->SetComponentVisible(index, item->checkState() == Qt::Checked);
    // The ticked line is the one shown, its panel enabled with it.
    if (chklstCompo->currentRow() != index)
        chklstCompo->setCurrentRow(index);
    else
        ShowComponent(index);
}

void TFrmCarte::updHautClick()
{
    if (!m_carte || m_filling)
        return;
    // The panel is filled again after the resize, so that the component's position and limits are
    // those of the card at its new height.
    m_carte->SetCardHeight(BoxValue(edCarteHaut));
    ShowComponent(SelectedComponent());
}

void TFrmCarte::updLargClick()
{
    if (!m_carte || m_filling)
        return;
    // Same order as for the height: resize first, then read the selected component back.
    m_carte->SetCardWidth(BoxValue(edCarteLargeur));
    ShowComponent(SelectedComponent());
}

void TFrmCarte::updLblPositionClick()
{
    // Both coordinates are sent in one call whichever box changed, so the other box must hold the
    // component's current position.
    const int index = SelectedComponent();
    if (!m_carte || m_filling || index < 0)
        return;
    // Refused (hidden, or pulled back inside the card): the boxes show where it is.
    if (!m_carte->MoveComponent(index, BoxValue(edLblGauche), BoxValue(edLblHaut)))
        ShowComponent(index);
}

void TFrmCarte::updImgPositionClick()
{
    const int index = SelectedComponent();
    if (!m_carte || m_filling || index < 0)
        return;
    // As for the labels, a refused move puts the card's real position back into the boxes. The
    // image boxes accept values down to -1, where those of the labels start at 1.
    if (!m_carte->MoveComponent(index, BoxValue(edImgGauche), BoxValue(edImgHaut)))
        ShowComponent(index);
}

void TFrmCarte::updImgLargClick()
{
    const int index = SelectedComponent();
    if (!m_carte || m_filling || index < 0)
        return;
    TInfoComposant info;
    m_carte->GetComponentInfo(index, info);
    const int largeur = BoxValue(edImgLarg);
    // PhotoRatio is width over height, so the height follows by division: with 33 x 44 mm the
    // ratio is 0.75, and a width of 30 gives 30 / 0.75 = 40. The test for a positive ratio also
    // prevents a division by zero.
    if (!info.IgnoreRatio && cbRatio->isChecked() && m_carte->PhotoRatio > 0)
        edImgHauteur->setText(FrmCarteNumber(qRound(largeur / m_carte->PhotoRatio)));
    // The height is read from its box only now, because the ratio may just have rewritten it.
    m_carte->ResizeImage(index, largeur, BoxValue(edImgHauteur));
    SetPositionLimits(updImgGauche, updImgHaut, index);
}

void TFrmCarte::updImgHauteurClick()
{
    const int index = SelectedComponent();
    if (!m_carte || m_filling || index < 0)
        return;
    TInfoComposant info;
    m_carte->GetComponentInfo(index, info);
    const int hauteur = BoxValue(edImgHauteur);
    // The reverse of the width's calculation: at a ratio of 0.75, a height of 44 gives a width of
    // 33. Writing the other box with setText emits no Clicked, so the two size handlers do not
    // call each other.
    if (!info.IgnoreRatio && cbRatio->isChecked() && m_carte->PhotoRatio > 0)
        edImgLarg->setText(FrmCarteNumber(qRound(hauteur * m_carte->PhotoRatio)));
    m_carte->ResizeImage(index, BoxValue(edImgLarg), hauteur);
    SetPositionLimits(updImgGauche, updImgHaut, index);
}

void TFrmCarte::cbGrasClick()
{
    const int index = SelectedComponent();
    if (!m_carte || m_filling || index < 0)
        return;
    // The style is rebuilt from the three boxes each time, so a box that has been cleared removes
    // its bit.
    std::uint8_t style = 0;
    if (cbGras->isChecked())
        style |= kCardFontBold;
    if (cbItalique->isChecked())
        style |= kCardFontItalic;
    if (cbSouligne->isChecked())
        style |= kCardFontUnderline;
    // Shared by the font size, the three style boxes and the colour button. Whichever one changed,
    // the card gets the complete font, so the controls and m_swatchColour must all describe the
    // selected label.
    m_carte->SetLabelFont(index, BoxValue(edLblTaille), style, m_swatchColour);
    // Read back after the call: another font changes the room the label takes, and with it how far
    // it can be moved.
    TInfoComposant info;
    m_carte->GetComponentInfo(index, info);
    updLblGauche->SetMax(info.MaxX);
    updLblHaut->SetMax(info.MaxY);
    // A size that would push the label out of the card was refused.
    edLblTaille->setText(FrmCarteNumber(info.FontSize));
}

void TFrmCarte::edCustomLabelChange(const QString &text)
{
    const int index = SelectedComponent();
    // The index is tested before Components is read; the order of the conditions matters. Labels
    // without a custom text are left alone.
    if (!m_carte || m_filling || index < 0 || !m_carte->Components[index].IsCustom)
        return;
    m_carte->SetCustomText(index, text);
}

// The meaning is reversed between the box and the card: a ticked box shows the extent of the
// zones, so the labels must not be transparent.
void TFrmCarte::cbTransparentClick()
{
    if (m_carte)
        m_carte->SetLabelsTransparent(!cbTransparent->isChecked());
}

void TFrmCarte::rbA4Click()
{
    // Both format buttons come here, so the state is read from rbCarte and not from the sender.
    // The mock-up has a border for A4 and none for the bank card format.
    const bool carte = rbCarte->isChecked();
    edFormatImpress->setText(carte ? QStringLiteral("1") : QStringLiteral("0"));
    // setText clears the modified flag, so the flag has to be set after it. In the other order
    // Enregistrer would skip the setting.
    edFormatImpress->setModified(true);
    if (m_carte)
        m_carte->ShowBorder(!carte);
}

void TFrmCarte::rbOuiClick()
{
    // Stored as 1 or 0, the text that Enregistrer compares with 1 to get the setting back as a yes
    // or no.
    edCouleur->setText(rbOui->isChecked() ? QStringLiteral("1") : QStringLiteral("0"));
    edCouleur->setModified(true);
}

void TFrmCarte::Button1Click()
{
    QColorDialog dialog(CardColour(m_swatchColour), this);
    dialog.setWindowTitle(QStringLiteral("Couleur du texte"));
    dialog.setOption(QColorDialog::DontUseNativeDialog);
    // A cancelled dialog leaves both the swatch and the label as they were.
    if (ShowModal(dialog) != QDialog::Accepted)
        return;
    // Falls back on the colour being shown in the dialog if it reports no valid selection.
    const QColor chosen = dialog.selectedColor().isValid() ? dialog.selectedColor() : dialog.currentColor();
    // The swatch must be updated before cbGrasClick, which takes the colour from m_swatchColour.
    ShowSwatch(CardColourValue(chosen));
    cbGrasClick();
}

void TFrmCarte::btnAjoutFaitClick()
{
    if (!m_carte)
        return;
    QFileDialog dialog(this, QStringLiteral("Importer l'image d'arrière-plan"));
    // Qt's own dialog, so that a test can answer it.
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setNameFilters(
        {QStringLiteral("Bitmap (*.bmp)"), QStringLiteral("JPG (*.jpg)"), QStringLiteral("JPEG (*.jpeg)")});
    if (ShowModal(dialog) != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return;
    const QString fichier = dialog.selectedFiles().constFirst();
    const QImage image(fichier);
    // Tested before anything is stored, so a file that is no readable picture cannot replace the
    // current background.
    if (image.isNull()) {
        ShowWarning(
            QStringLiteral("Le fichier « %1 » n'est pas une image lisible : l'arrière-plan n'a pas été "
                           "changé.")
                .arg(QDir::toNativeSeparators(fichier)));
        return;
    }
    // Stored at once as JPEG; the card shows what was stored.
    DataModule1->SaveSchoolImage(BackgroundImageId(), image);
    // By now the picture is stored, apart from what Enregistrer writes for the layout. If it
    // cannot be read back, the mock-up keeps the background it had.
    QImage stocke;
    if (!DataModule1->LoadSchoolImage(BackgroundImageId(), stocke))
        return;
    ImgBackGround = stocke;
    m_carte->SetBackground(stocke);
}

void TFrmCarte::SpeedButton1Click()
{
    if (!m_carte || !AskConfirmation(QStringLiteral("Voulez-vous supprimer l'arrière-plan actuel ?")))
        return;
    DataModule1->DeleteSchoolImage(BackgroundImageId());
    ImgBackGround = QImage();
    // The card gets one white pixel in place of the removed picture, while ImgBackGround becomes
    // null as it is when no picture could be loaded.
    QImage blanc(1, 1, QImage::Format_RGB32);
    blanc.fill(Qt::white);
    m_carte->SetBackground(blanc);
}

void TFrmCarte::Button2Click()
{
    // The stored data is looked at first to tell two cases apart: no background at all, which gets
    // its own message, and one that exists but cannot be read.
    if (DataModule1->LoadSchoolImageGraphic(BackgroundImageId()).isEmpty()) {
        ShowInfo(QStringLiteral("Il n'y a pas d'image d'arrière-plan à exporter."));
        return;
    }
    // The export takes the stored picture and not the mock-up, so it needs no card.
    QImage image;
    // An unreadable picture: the loader's message.
    if (!DataModule1->LoadSchoolImage(BackgroundImageId(), image))
        return;
    QFileDialog dialog(this, QStringLiteral("Exporter l'image d'arrière-plan"));
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setNameFilter(QStringLiteral("Bitmap (*.bmp)"));
    // A name typed without an extension gets one: fond becomes fond.bmp.
    dialog.setDefaultSuffix(QStringLiteral("bmp"));
    dialog.setDirectory(QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation));
    dialog.selectFile(QStringLiteral("background.bmp"));
    if (ShowModal(dialog) != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return;
    const QString fichier = dialog.selectedFiles().constFirst();
    // The format is given explicitly, so the file is a bitmap whatever extension the user typed.
    if (!image.save(fichier, "BMP"))
        ShowError(QStringLiteral("L'image d'arrière-plan n'a pas pu être enregistrée dans « %1 ».")
                      .arg(QDir::toNativeSeparators(fichier)));
}

void TFrmCarte::Enregistrer()
{
    if (!m_carte || !m_carte->IsValid)
        return;
    // A setting left unset here is one the save has no new value for. FormShow marks both as
    // modified, so the first save after a showing passes both; a second save passes only what was
    // clicked in between.
    TCardSettingsChange settings;
    if (edFormatImpress->isModified())
        settings.formatCarte = edFormatImpress->text();
    if (edCouleur->isModified())
        settings.couleurSortie = edCouleur->text() == QLatin1String("1");
    // The layout and the print settings are saved in one call, before the global copies are
    // brought up to date below.
    m_carte->Save(settings);
    // The program's copies follow the rows the save could write.
    if (settings.formatCarte && FrmCarteParamExists(QStringLiteral("FRMT_CARTE")))
        GlobalParams.FRMT_CARTE = settings.formatCarte->toInt();
    if (settings.couleurSortie && FrmCarteParamExists(QStringLiteral("COL_SORTIE")))
        GlobalParams.COL_SORTIE = *settings.couleurSortie;
    // From here on only a new click on a radio button makes a setting count as changed.
    edFormatImpress->setModified(false);
    edCouleur->setModified(false);
}

void TFrmCarte::OffrirImpression()
{
    if (!m_carte || !m_carte->IsValid)
        return;
    // Nothing is printed yet: the offer is sent to the windows with this one as sender, and
    // printing starts in Imprimer when a MSG_CHOIX_IMPRESSION event arrives.
    TPrintOfferMessage offre;
    offre.ChooseClasses = true;
    offre.ChooseStudents = true;
    offre.SelectedId = 0;
    offre.Sender = this;
    SendToAllWindows(offre);
}

void TFrmCarte::Imprimer(QEvent *event)
{
    const TPrintChoiceMessage *choix = TPrintChoiceMessage::FromEvent(event);
    // m_ecole can be null after a change of year, and without it no class or student can be looked
    // up.
    if (!choix || !m_carte || !m_carte->IsValid || !m_ecole)
        return;
    // The question appears only for a bar code that is too narrow, and a refusal stops before any
    // student is collected.
    if (!m_carte->IsBarcodeWideEnough() && !AskNarrowBarcodeContinue())
        return;
    QList<TEleve *> eleves;
    for (const QString &cle : choix->SelectionTexts()) {
        const TClasse *classe = m_ecole->GetClasseByKey(cle);
        // A key with no matching class is skipped and the others are still handled.
        if (!classe)
            continue;
        // Within a whole class, students with FlgSortie set are left out. Those chosen one by one
        // in the next loop are taken without that test.
        for (int i = 0; i < classe->NbEleves(); ++i)
            if (TEleve *eleve = classe->GetEleve(i); eleve && !eleve->FlgSortie)
                eleves << eleve;
    }
    for (const QString &id : choix->Students)
        if (TEleve *eleve = m_ecole->GetEleveById(id.toInt()))
            eleves << eleve;
    // Read from the database and not from the radio buttons: a colour choice that has not been
    // saved yet does not affect this printing.
    const TCardSettings settings = ReadCardSettings(*DataModule1->DBItm);
    // Mixed levels are refused only when two card models are in use; with a single model any list
    // goes through.
    if (settings.deuxModeles && ListMixesLevels(eleves)) {
        ShowWarning(CardMixedLevelsMessage());
        return;
    }
    QStringList ids;
    for (const TEleve *eleve : eleves)
        ids << QString::number(eleve->ELEVE_ID);
    // A preview of its own: the design is not saved, and nothing is logged.
    TFrmApercu apercu(window());
    // The pages are produced first, then the preview is refreshed and its page label updated, so
    // that it opens on finished pages. The preview is a local object and lasts until the modal
    // call returns.
    m_carte->PrintCards(apercu.PagePrinter(), ids, *m_ecole, false, settings.couleurSortie);
    apercu.Prn->Refresh();
    apercu.UpdatePageLabel();
    ShowModal(apercu);
}

void TFrmCarte::customEvent(QEvent *event)
{
    // The cast lets the program's own message numbers be compared with Qt's event type, of which
    // they are not named values.
    switch (static_cast<int>(event->type())) {
    case MSG_ENREGISTRER:
        Enregistrer();
        break;
    case MSG_IMPRESSION:
        OffrirImpression();
        break;
    case MSG_CHOIX_IMPRESSION:
        Imprimer(event);
        break;
    // m_ecole points to data this window does not own, so it must be replaced before the next
    // printing. Without a main window it becomes null and Imprimer does nothing.
    case MSG_ANNEE_CHANGEE:
        // The main window has freed the year it showed.
        m_ecole = TFrmMain::Instance() ? TFrmMain::Instance()->Ecole() : nullptr;
        break;
    default:
        QWidget::customEvent(event);
        break;
    }
}

void TFrmCarte::closeEvent(QCloseEvent *event)
{
    // Only the layout asks: the two print settings alone do not.
    if (m_carte && m_carte->IsValid && m_carte->Modified) {
        QMessageBox question(QMessageBox::Question, windowTitle(),
                             QStringLiteral("Voulez-vous sauvegarder vos modifications ?"),
                             QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel, this);
        question.button(QMessageBox::Yes)->setText(QStringLiteral("Oui"));
        question.button(QMessageBox::No)->setText(QStringLiteral("Non"));
        question.button(QMessageBox::Cancel)->setText(QStringLiteral("Annuler"));
        question.setDefaultButton(QMessageBox::Yes);
        // Escape counts as Annuler, so leaving the question that way keeps the window open.
        question.setEscapeButton(QMessageBox::Cancel);
        ShowModal(question);
        const QMessageBox::StandardButton reponse = question.standardButton(question.clickedButton());
        // Anything but a clear yes or no counts as a cancel: the close is refused and the card,
        // with its changes, stays in place.
        if (reponse != QMessageBox::Yes && reponse != QMessageBox::No) {
            event->ignore();
            return;
        }
        if (reponse == QMessageBox::Yes)
            Enregistrer();
    }
    // Comes after the save, which needs the card. After a no, the unsaved layout disappears with
    // it.
    FreeCarte();
    QWidget::closeEvent(event);
}

void TFrmCarte::FreeCarte()
{
    // Makes a second call harmless, for example when the window is closed without having been
    // shown again.
    if (!m_carte)
        return;
    // The mock-up belongs to the design area, not to the card.
    delete m_carte->CardPanel;
    m_carte.reset();
    // The rows stand for components of the card just freed, so they go too, without signals that
    // would try to show one of them.
    const QSignalBlocker bloque(chklstCompo);
    chklstCompo->clear();
}
