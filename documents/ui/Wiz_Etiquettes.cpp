/*
 * Runs a wizard dialog that edits one label format over eight pages, from the label counts to a
 * closing preview. LoadEtiquette fills the editors from a format and takes a working copy;
 * SaveEtiquette writes the editors back, into the format on Terminer or into the copy for a
 * preview. Lengths stay as text in their edits and pass through the millimetre functions whenever
 * they are read, stepped or tidied. A list of value records ties each measure to its page,
 * caption, drawing and help text, and the event filter uses focus and mouse moves to drive
 * emphasis, checking and help bubbles.
 */
#include "documents/ui/Wiz_Etiquettes.h"

#include "core/base/Messages.h"
#include "documents/Class_CodesDocuments.h"
#include "documents/ui/Frm_Etiquette2.h"
#include "platform/report/ReportPainter.h"
#include "platform/rtf/RtfWriter.h"

#include <QComboBox>
#include <QFocusEvent>
#include <QFontDatabase>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QLocale>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QStackedWidget>
#include <QTextBlock>
#include <QTextEdit>
#include <QToolButton>
#include <QVBoxLayout>
#include <cmath>

namespace {

// The 'g' format counts significant digits and drops trailing zeros, so 12.50 becomes "12,5" and
// 70.0 becomes "70".
QString WizEtiquettesNumber(double value, int precision)
{
    return QString::number(value, 'g', precision).replace(QLatin1Char('.'), QLatin1Char(','));
}

// Has to stay in upper case: SaveEtiquette compares it with the upper-cased first line of the
// text.
const QString kWizEtiquettesKeyword = QStringLiteral("KROMP");

const QString kWizAideMargeSuperieure = QStringLiteral(
    "La marge supérieure est la distance entre le bord supérieur de la feuille d'étiquettes et la première "
    "rangée d'étiquettes.");
const QString kWizAideMargeLaterale = QStringLiteral("La marge latérale est la distance entre le bord gauche "
                                                     "de la feuille d'étiquettes et la première colonne "
                                                     "d'étiquettes.");
const QString kWizAidePasHorizontal = QStringLiteral(
    "Le pas horizontal est la distance entre le côté gauche d'une étiquette et le côté gauche de l'étiquette "
    "situé juste à sa droite.");
const QString kWizAidePasVertical = QStringLiteral(
    "Le pas vertical est la distance entre le côté supérieur d'une étiquette et le côté supérieur de "
    "l'étiquette située juste en dessous.");
const QString kWizAideIntSuperieure = QStringLiteral("La marge intérieure supérieure est la distance entre "
                                                     "le bord supérieur d'une étiquette le début du texte "
                                                     "de l'étiquette.");
const QString kWizAideIntLaterale = QStringLiteral(
    "La marge intérieure latérale est la distance entre le bord gauche d'une étiquette le début du texte de "
    "l'étiquette.");
const QString kWizAideChamps = QStringLiteral(
    "La liste \"champs d'information\" vous permet de choisir les données d'Quio qui seront imprimées sur "
    "l'étiquette.");

// The button is checkable so that it can show the format at the cursor, and takes no focus so that
// a click leaves the text editor's focus and selection alone.
QToolButton *WizEtiquettesToolButton(const QString &name, const QString &text, QWidget *parent)
{
    auto *button = new QToolButton(parent);
    button->setObjectName(name);
    button->setText(text);
    button->setCheckable(true);
    button->setFocusPolicy(Qt::NoFocus);
    return button;
}

} // namespace

// Takes a comma or a point and an optional "mm": "12,5 mm", "12.5mm" and "12.5" all give 12.5.
// Text that does not parse, such as an empty field, returns false and leaves the value untouched,
// which SaveEtiquette relies on. The pointer may be null when only the check is wanted.
bool ReadMillimetres(const QString &text, double *value)
{
    QString number = text;
    number.remove(QStringLiteral("mm"));
    number = number.trimmed().replace(QLatin1Char(','), QLatin1Char('.'));
    bool ok = false;
    const double v = QLocale::c().toDouble(number, &ok);
    if (ok && value)
        *value = v;
    return ok && std::isfinite(v);
}

QString FormatMillimetres(double value)
{
    return WizEtiquettesNumber(value, 15) + QStringLiteral(" mm");
}

// Tidies a typed value to four significant digits: "105.27" becomes "105,3 mm" and "38.1mm"
// becomes "38,1 mm". Unreadable text comes back as typed with ok set to false, so the user can
// correct it instead of starting again.
QString NormaliseMillimetres(const QString &text, bool *ok)
{
    double value = 0;
    const bool read = ReadMillimetres(text, &value);
    if (ok)
        *ok = read;
    if (!read)
        return text;
    return WizEtiquettesNumber(value, 4) + QStringLiteral(" mm");
}

// Rounds to the nearest tenth instead of cutting, because a product such as 12.3 * 10 may land
// just under the whole number. "12,34 mm" gives 123; unreadable text counts as 0.
int MillimetreTenths(const QString &text)
{
    double value = 0;
    if (!ReadMillimetres(text, &value))
        return 0;
    return int(std::lround(value * 10));
}

// Counts in whole tenths so that repeated steps do not pile up floating-point errors. "12,34 mm"
// is first rounded to 123 tenths, then up gives "12,4 mm" and down "12,2 mm". The maximum is in
// tenths too; a value already at or above it does not go up, and one at 0 does not go down. From
// unreadable text, up gives "0,1 mm".
QString StepMillimetres(const QString &text, bool up, int maximum)
{
    int tenths = MillimetreTenths(text);
    if (up && tenths < maximum)
        ++tenths;
    else if (!up && tenths > 0)
        --tenths;
    return FormatMillimetres(tenths / 10.0);
}

// A line edit with two small arrows. The widget only holds the parts and its limit in tenths of a
// millimetre; the wizard connects the arrows and filters the edit's events.
TMillimetreEdit::TMillimetreEdit(TEtiquetteValeur valeur, int maximum, QWidget *parent)
    : QWidget(parent), Valeur(valeur), Maximum(maximum), Edit(new QLineEdit(this)), Up(new QToolButton(this)),
      Down(new QToolButton(this))
{
    Up->setArrowType(Qt::UpArrow);
    Down->setArrowType(Qt::DownArrow);
    for (QToolButton *arrow : {Up, Down}) {
        // Without focus on the arrows, the edit keeps it during a click, so stepping does not set
        // off the check made when an edit is left.
        arrow->setFocusPolicy(Qt::NoFocus);
        // Holding an arrow down repeats its clicked signal, and each one runs another step.
        arrow->setAutoRepeat(true);
        arrow->setFixedSize(16, 11);
    }
    Edit->setFixedWidth(90);
    auto *arrows = new QVBoxLayout;
    arrows->setSpacing(0);
    arrows->addWidget(Up);
    arrows->addWidget(Down);
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(Edit);
    layout->addLayout(arrows);
    layout->addStretch();
}

// The size is fixed because paintEvent draws at absolute coordinates meant for these 220 by 190
// pixels.
TEtiquetteSchema::TEtiquetteSchema(QWidget *parent) : QWidget(parent)
{
    setFixedSize(220, 190);
}

void TEtiquetteSchema::SetEmphasis(TEtiquetteValeur valeur)
{
    m_emphasis = valeur;
    update();
}

// A sheet with three rows of two labels; each value's part outlined.
void TEtiquetteSchema::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    using V = TEtiquetteValeur;
    const QRect sheet(10, 10, 200, 170);
    painter.fillRect(sheet, Qt::white);
    painter.setPen(QPen(Qt::black, 1));
    painter.drawRect(sheet);
    // The pitches are larger than the label, 95 against 80 and 50 against 40, so gaps show between
    // labels. The last label ends at x = 30 + 95 + 80 = 205 and y = 30 + 100 + 40 = 170, still
    // inside the sheet.
    const int left = sheet.left() + 20, top = sheet.top() + 20, w = 80, h = 40, pitchH = 95, pitchV = 50;
    for (int row = 0; row < 3; ++row)
        for (int column = 0; column < 2; ++column) {
            const QRect label(left + column * pitchH, top + row * pitchV, w, h);
            // The two counts have no line of their own: the first row of labels is thickened for
            // the horizontal count and the first column for the vertical one.
            const bool counted =
                (m_emphasis == V::NbHorizontal && row == 0) || (m_emphasis == V::NbVertical && column == 0);
            painter.setPen(QPen(Qt::darkGray, counted ? 2 : 1));
            painter.drawRoundedRect(label, 4, 4);
        }
    // Draws one measure, red when it is the emphasised value and blue otherwise.
    auto mark = [&](V valeur, QLine line) {
        painter.setPen(QPen(valeur == m_emphasis ? Qt::red : Qt::blue, PenWidth(valeur)));
        painter.drawLine(line);
    };
    mark(V::Largeur, QLine(left, top + h + 3, left + w, top + h + 3));
    mark(V::Hauteur, QLine(left - 3, top, left - 3, top + h));
    mark(V::MargeSuperieure, QLine(left + w / 2, sheet.top(), left + w / 2, top));
    mark(V::MargeLaterale, QLine(sheet.left(), top + h / 2, left, top + h / 2));
    // A pitch runs from one label's edge to the same edge of the next, so its line covers the gap
    // as well as the label.
    mark(V::PasHorizontal, QLine(left, top + pitchV + h / 2, left + pitchH, top + pitchV + h / 2));
    mark(V::PasVertical, QLine(left + pitchH + w / 2, top, left + pitchH + w / 2, top + pitchV));
    // The inner margins are shown in the second label of the third row, clear of the other lines.
    mark(V::IntSuperieure,
         QLine(left + pitchH + 10, top + 2 * pitchV, left + pitchH + 10, top + 2 * pitchV + 8));
    mark(V::IntLaterale,
         QLine(left + pitchH, top + 2 * pitchV + 12, left + pitchH + 10, top + 2 * pitchV + 12));
}

const QString TWizEtiquettes::kTitre = QStringLiteral("Assistant de gestion d'étiquettes");

// One title per page, in the order of the indexes in MakePage. The constructor makes as many pages
// as there are titles, so a title added or moved here needs the matching case there.
const QStringList &TWizEtiquettes::TitresPages()
{
    static const QStringList titres = {
        QStringLiteral("Définition du nombre d'étiquettes"),
        QStringLiteral("Définition des dimensions d'une étiquette"),
        QStringLiteral("Définition des marges de la feuille d'étiquette"),
        QStringLiteral("Définition des pas d'étiquettes"),
        QStringLiteral("Définition du contenu de l'étiquette"),
        QStringLiteral("Définition des marges intérieures d'une étiquette"),
        QStringLiteral("Définition du nom et de la référence de l'étiquette"),
        QStringLiteral("Fin de l'assistant de création d'étiquette"),
    };
    return titres;
}

// Builds every editor first, then the pages that take them in, then the connections. The
// etiquettes window may be null, in which case Preview shows nothing. LoadEtiquette has to follow
// for the editors to show a format.
TWizEtiquettes::TWizEtiquettes(TFrmEtiquettes2 *etiquettes, QWidget *parent)
    : QDialog(parent), lblEntete(new QLabel(QStringLiteral("Edition d'un modèle d'étiquette"), this)),
      lblTitre(new QLabel(this)), pages(new QStackedWidget(this)),
      btnPrecedent(new QPushButton(QStringLiteral("< &Précédent"), this)),
      btnSuivant(new QPushButton(QStringLiteral("&Suivant >"), this)),
      btnTerminer(new QPushButton(QStringLiteral("&Terminer"), this)),
      btnAnnuler(new QPushButton(QStringLiteral("Annuler"), this)), m_etiquettes(etiquettes)
{
    setObjectName(QStringLiteral("WizEtiquettes"));
    setWindowTitle(kTitre);
    QFont entete = lblEntete->font();
    entete.setBold(true);
    entete.setPointSize(entete.pointSize() + 3);
    lblEntete->setFont(entete);
    QFont titre = lblTitre->font();
    titre.setBold(true);
    lblTitre->setFont(titre);
    lblTitre->setObjectName(QStringLiteral("lblTitre"));

    edtHorizontal = new QSpinBox(this);
    edtVertical = new QSpinBox(this);
    for (QSpinBox *count : {edtHorizontal, edtVertical}) {
        // The range also applies to loaded values: setValue brings a count of 120 down to 100.
        count->setRange(0, 100);
        count->setSingleStep(1);
        count->setFixedWidth(90);
    }
    using V = TEtiquetteValeur;
    // The maximum limits the arrows only; a typed value is checked for being a number, not for its
    // size.
    mmLargeur = new TMillimetreEdit(V::Largeur, kMillimetresMaxDimension, this);
    mmHauteur = new TMillimetreEdit(V::Hauteur, kMillimetresMaxDimension, this);
    mmMargeSuperieure = new TMillimetreEdit(V::MargeSuperieure, kMillimetresMaxMargin, this);
    mmMargeLaterale = new TMillimetreEdit(V::MargeLaterale, kMillimetresMaxMargin, this);
    mmPasHorizontal = new TMillimetreEdit(V::PasHorizontal, kMillimetresMaxDimension, this);
    mmPasVertical = new TMillimetreEdit(V::PasVertical, kMillimetresMaxDimension, this);
    mmIntSuperieure = new TMillimetreEdit(V::IntSuperieure, kMillimetresMaxMargin, this);
    mmIntLaterale = new TMillimetreEdit(V::IntLaterale, kMillimetresMaxMargin, this);
    edtNom = new QLineEdit(this);
    // The limit also cuts a longer name when it is set from a loaded format.
    edtNom->setMaxLength(32);
    edtReference = new QLineEdit(this);

    reContenu = new QTextEdit(this);
    reContenu->setObjectName(QStringLiteral("reContenu"));
    cbPolice = new QComboBox(this);
    QStringList familles = QFontDatabase::families();
    familles.sort(Qt::CaseInsensitive);
    cbPolice->addItems(familles);
    cbTaille = new QComboBox(this);
    // Editable so that a size outside the list, such as 10.5, can be typed in or shown by
    // UpdateToolBar.
    cbTaille->setEditable(true);
    for (int size : {8, 9, 10, 11, 12, 14, 16, 18, 20, 22, 24, 26, 28, 36, 48, 72})
        cbTaille->addItem(QString::number(size));
    btnGras = WizEtiquettesToolButton(QStringLiteral("btnGras"), QStringLiteral("G"), this);
    btnItalique = WizEtiquettesToolButton(QStringLiteral("btnItalique"), QStringLiteral("I"), this);
    btnSouligne = WizEtiquettesToolButton(QStringLiteral("btnSouligne"), QStringLiteral("S"), this);
    btnGauche = WizEtiquettesToolButton(QStringLiteral("btnGauche"), QStringLiteral("Gauche"), this);
    btnCentre = WizEtiquettesToolButton(QStringLiteral("btnCentre"), QStringLiteral("Centre"), this);
    btnDroite = WizEtiquettesToolButton(QStringLiteral("btnDroite"), QStringLiteral("Droite"), this);
    lblChamps = new QLabel(QStringLiteral("Champs d'information :"), this);
    lstChamps = new QListWidget(this);
    lstChamps->setObjectName(QStringLiteral("lstChamps"));
    QStringList noms;
    std::unique_ptr<TCodesDocuments> propres;
    // The window's codes may be missing; a list built here then takes their place, owned by
    // propres, which has to live until the names are copied.
    const TCodesDocuments *codes = CodesEtiquettesFenetre();
    if (!codes) {
        propres = std::make_unique<TCodesDocuments>(3);
        codes = propres.get();
    }
    // Several codes can carry the same name; each name is listed once. The comparison is
    // case-sensitive, while the sort below is not.
    for (int i = 0; i < codes->Count(); ++i)
        if (!noms.contains(codes->GetItem(i)->NomCode))
            noms << codes->GetItem(i)->NomCode;
    noms.sort(Qt::CaseInsensitive);
    lstChamps->addItems(noms);

    // A single bubble serves every help mark: ShowBubble moves it to the page of the mark and
    // changes its text.
    lblBulle = new QLabel(this);
    lblBulle->setObjectName(QStringLiteral("lblBulle"));
    lblBulle->setWordWrap(true);
    lblBulle->setFixedWidth(260);
    lblBulle->setFrameShape(QFrame::Box);
    lblBulle->setAutoFillBackground(true);
    QPalette bulle = lblBulle->palette();
    bulle.setColor(QPalette::Window, QColor(255, 255, 225));
    lblBulle->setPalette(bulle);
    lblBulle->hide();

    lblFinNom = new QLabel(this);
    lblFinReference = new QLabel(this);
    reApercu = new QTextEdit(this);
    reApercu->setReadOnly(true);
    lnkSansCadre = new QLabel(QStringLiteral("<a href=\"sans\">sans cadre</a>"), this);
    lnkAvecCadre = new QLabel(QStringLiteral("<a href=\"avec\">avec cadre</a>"), this);

    // Every editor has to exist by now, because MakePage moves them into the new page. A page is
    // added only once it is complete, so during MakePage the page count equals the index of the
    // page being built, which AddValue records.
    for (int i = 0; i < TitresPages().size(); ++i)
        pages->addWidget(MakePage(i));

    auto *boutons = new QHBoxLayout;
    boutons->addStretch();
    for (QPushButton *b : {btnPrecedent, btnSuivant, btnTerminer, btnAnnuler}) {
        // Pressing Enter in a field must not press one of these buttons and change the page or
        // close the dialog.
        b->setAutoDefault(false);
        boutons->addWidget(b);
    }
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(lblEntete);
    layout->addWidget(lblTitre);
    layout->addWidget(pages, 1);
    layout->addLayout(boutons);
    resize(720, 470);

    connect(btnPrecedent, &QPushButton::clicked, this, [this] { GoToPage(PageIndex() - 1); });
    connect(btnSuivant, &QPushButton::clicked, this, [this] { GoToPage(PageIndex() + 1); });
    // Finishing writes to the caller's format; previews only write to the working copy, so Annuler
    // leaves the format as it was.
    connect(btnTerminer, &QPushButton::clicked, this, [this] {
        if (m_format)
            SaveEtiquette(*m_format);
        accept();
    });
    connect(btnAnnuler, &QPushButton::clicked, this, &QDialog::reject);
    // Cancelling never leaves an edit, so a wrong value does not hold it up.
    btnAnnuler->setFocusPolicy(Qt::NoFocus);

    for (TMillimetreEdit *mm : MillimetreEdits()) {
        // The filter sits on the inner line edit, which receives the focus events, and not on the
        // surrounding widget.
        mm->Edit->installEventFilter(this);
        connect(mm->Up, &QToolButton::clicked, this, [this, mm] { Step(mm, true); });
        connect(mm->Down, &QToolButton::clicked, this, [this, mm] { Step(mm, false); });
    }
    for (QSpinBox *count : {edtHorizontal, edtVertical}) {
        count->installEventFilter(this);
        const V valeur = count == edtHorizontal ? V::NbHorizontal : V::NbVertical;
        // Fires on loading as well as on typing, so a loaded count that differs from the shown one
        // also moves the emphasis on its page.
        connect(count, &QSpinBox::valueChanged, this, [this, valeur] { Emphasise(valeur); });
    }

    // The textActivated signal comes from a user's choice and not from code, so showing the format
    // at the cursor does not apply it again.
    connect(cbPolice, &QComboBox::textActivated, this, [this](const QString &family) {
        QTextCharFormat format;
        format.setFontFamilies({family});
        ApplyFormat(format);
    });
    connect(cbTaille, &QComboBox::textActivated, this, [this](const QString &size) {
        bool ok = false;
        const double points = size.toDouble(&ok);
        // Anything but a positive number is ignored: "10.5" is applied, "abc" or "0" changes
        // nothing.
        if (!ok || points <= 0)
            return;
        QTextCharFormat format;
        format.setFontPointSize(points);
        ApplyFormat(format);
    });
    // The flag is the button's state after the click. Changing it with setChecked does not emit
    // clicked, so UpdateToolBar can set it freely.
    connect(btnGras, &QToolButton::clicked, this, [this](bool on) {
        QTextCharFormat format;
        format.setFontWeight(on ? QFont::Bold : QFont::Normal);
        ApplyFormat(format);
    });
    connect(btnItalique, &QToolButton::clicked, this, [this](bool on) {
        QTextCharFormat format;
        format.setFontItalic(on);
        ApplyFormat(format);
    });
    connect(btnSouligne, &QToolButton::clicked, this, [this](bool on) {
        QTextCharFormat format;
        format.setFontUnderline(on);
        ApplyFormat(format);
    });
    const QList<QPair<QToolButton *, Qt::Alignment>> alignements = {
        {btnGauche, Qt::AlignLeft}, {btnCentre, Qt::AlignHCenter}, {btnDroite, Qt::AlignRight}};
    // The alignment is copied into the lambda because the list is gone once the constructor ends.
    for (const auto &[button, alignment] : alignements)
        connect(button, &QToolButton::clicked, this, [this, alignment = alignment] {
            reContenu->setAlignment(alignment);
            // The three buttons are independent check buttons, so a click on one leaves the others
            // down, and a second click would release it. Reading the state back from the text
            // keeps exactly one down.
            UpdateToolBar();
        });
    connect(reContenu, &QTextEdit::currentCharFormatChanged, this, [this] { UpdateToolBar(); });
    connect(reContenu, &QTextEdit::cursorPositionChanged, this, [this] { UpdateToolBar(); });
    connect(lstChamps, &QListWidget::itemClicked, this, [this](QListWidgetItem *item) {
        // A field is plain text in square brackets: choosing an item named Nom inserts "[Nom]". It
        // goes in at the cursor and replaces any selection.
        reContenu->textCursor().insertText(QLatin1Char('[') + item->text() + QLatin1Char(']'));
        reContenu->setFocus();
    });
    connect(lnkSansCadre, &QLabel::linkActivated, this, [this] { Preview(false); });
    connect(lnkAvecCadre, &QLabel::linkActivated, this, [this] { Preview(true); });

    // Comes last because it needs the pages in place to set the title and the state of the
    // buttons.
    GoToPage(0);
}

TWizEtiquettes::~TWizEtiquettes() = default;

// Puts one value on a grid row and records it in m_valeurs, through which Emphasise, ShowBubble
// and the lookup methods find its widgets again.
void TWizEtiquettes::AddValue(QWidget *page, QGridLayout *grid, int row, TEtiquetteValeur valeur,
                              const QString &caption, QWidget *edit, TEtiquetteSchema *schema,
                              const QString &help)
{
    Valeur v;
    v.valeur = valeur;
    // The page under construction is not in the stack yet, so the current count is the index it
    // will get.
    v.page = pages->count();
    v.caption = new QLabel(caption, page);
    v.edit = edit;
    v.schema = schema;
    v.help = help;
    edit->setParent(page);
    grid->addWidget(v.caption, row, 0);
    grid->addWidget(edit, row, 1);
    // A value without help gets no mark and stays out of m_marques, so the event filter never
    // opens a bubble for it.
    if (!help.isEmpty()) {
        v.mark = new QLabel(QStringLiteral("(?)"), page);
        // Mouse tracking delivers moves without a button pressed, which the event filter needs to
        // show the bubble on hover.
        v.mark->setMouseTracking(true);
        v.mark->installEventFilter(this);
        v.mark->setToolTipDuration(0);
        grid->addWidget(v.mark, row, 2);
        m_marques << v.mark;
    }
    m_valeurs << v;
}

// Builds the page for one index, moving in the editors the constructor made. The index has to
// follow the order of TitresPages.
QWidget *TWizEtiquettes::MakePage(int index)
{
    using V = TEtiquetteValeur;
    auto *page = new QWidget(pages);
    page->setObjectName(QStringLiteral("Page%1").arg(index + 1));
    // The page reports plain mouse moves too, so the bubble closes once the pointer leaves the
    // mark for the page.
    page->setMouseTracking(true);
    page->installEventFilter(this);
    auto *outer = new QHBoxLayout(page);
    auto *grid = new QGridLayout;
    // The empty fourth column takes up the spare width and keeps captions, edits and marks
    // together on the left.
    grid->setColumnStretch(3, 1);
    outer->addLayout(grid, 1);
    // Lays out a page of two values. Both share one drawing, so emphasising either of them updates
    // the same picture.
    auto valuePage = [&](V first, const QString &c1, QWidget *e1, const QString &h1, V second,
                         const QString &c2, QWidget *e2, const QString &h2) {
        auto *schema = new TEtiquetteSchema(page);
        AddValue(page, grid, 0, first, c1, e1, schema, h1);
        AddValue(page, grid, 1, second, c2, e2, schema, h2);
        grid->setRowStretch(2, 1);
        outer->addWidget(schema, 0, Qt::AlignTop);
    };
    switch (index) {
    case 0:
        valuePage(V::NbHorizontal, QStringLiteral("Nombre d'étiquettes horizontalement :"), edtHorizontal, {},
                  V::NbVertical, QStringLiteral("Nombre d'étiquettes verticalement :"), edtVertical, {});
        break;
    case 1:
        valuePage(V::Largeur, QStringLiteral("Largeur d'une étiquette :"), mmLargeur, {}, V::Hauteur,
                  QStringLiteral("Hauteur d'une étiquette :"), mmHauteur, {});
        break;
    case 2:
        valuePage(V::MargeSuperieure, QStringLiteral("Marge supérieure :"), mmMargeSuperieure,
                  kWizAideMargeSuperieure, V::MargeLaterale, QStringLiteral("Marge latérale :"),
                  mmMargeLaterale, kWizAideMargeLaterale);
        break;
    case 3:
        valuePage(V::PasHorizontal, QStringLiteral("Pas horizontal :"), mmPasHorizontal,
                  kWizAidePasHorizontal, V::PasVertical, QStringLiteral("Pas vertical :"), mmPasVertical,
                  kWizAidePasVertical);
        break;
    // The text page has no measures, so nothing here goes through AddValue and no emphasis applies
    // to it.
    case 4: {
        auto *barre = new QHBoxLayout;
        barre->setSpacing(2);
        for (QWidget *w : std::initializer_list<QWidget *>{cbPolice, cbTaille, btnGras, btnItalique,
                                                           btnSouligne, btnGauche, btnCentre, btnDroite}) {
            w->setParent(page);
            barre->addWidget(w);
        }
        barre->addStretch();
        auto *edition = new QVBoxLayout;
        edition->addLayout(barre);
        reContenu->setParent(page);
        edition->addWidget(reContenu, 1);
        grid->addLayout(edition, 0, 0);
        auto *champs = new QVBoxLayout;
        auto *entete = new QHBoxLayout;
        lblChamps->setParent(page);
        entete->addWidget(lblChamps);
        // This mark is kept apart from m_marques because no value record belongs to it; the event
        // filter and ShowBubble recognise it by its pointer.
        m_marqueChamps = new QLabel(QStringLiteral("(?)"), page);
        m_marqueChamps->setMouseTracking(true);
        m_marqueChamps->installEventFilter(this);
        entete->addWidget(m_marqueChamps);
        entete->addStretch();
        champs->addLayout(entete);
        lstChamps->setParent(page);
        lstChamps->setFixedWidth(190);
        champs->addWidget(lstChamps, 1);
        grid->addLayout(champs, 0, 1);
        grid->setColumnStretch(0, 1);
        grid->setColumnStretch(3, 0);
        break;
    }
    case 5:
        valuePage(V::IntSuperieure, QStringLiteral("Marge intérieure supérieure :"), mmIntSuperieure,
                  kWizAideIntSuperieure, V::IntLaterale, QStringLiteral("Marge intérieure latérale :"),
                  mmIntLaterale, kWizAideIntLaterale);
        break;
    case 6: {
        auto *nom = new QLabel(QStringLiteral("Nom de l'étiquette :"), page);
        auto *reference = new QLabel(QStringLiteral("Référence de l'étiquette :"), page);
        edtNom->setParent(page);
        edtReference->setParent(page);
        grid->addWidget(nom, 0, 0);
        grid->addWidget(edtNom, 0, 1);
        grid->addWidget(reference, 1, 0);
        grid->addWidget(edtReference, 1, 1);
        grid->setRowStretch(2, 1);
        break;
    }
    // Index 7, the closing page. Its labels and preview stay empty until FillEndPage runs on
    // entry.
    default: {
        auto *fin = new QVBoxLayout;
        for (QWidget *w : std::initializer_list<QWidget *>{lblFinNom, lblFinReference, reApercu}) {
            w->setParent(page);
            fin->addWidget(w);
        }
        auto *liens = new QHBoxLayout;
        liens->addWidget(new QLabel(QStringLiteral("Aperçu :"), page));
        for (QLabel *lien : {lnkSansCadre, lnkAvecCadre}) {
            lien->setParent(page);
            liens->addWidget(lien);
        }
        liens->addStretch();
        fin->addLayout(liens);
        grid->addLayout(fin, 0, 0);
        grid->setColumnStretch(0, 1);
        break;
    }
    }
    return page;
}

// The event wiring, SyncArrows and the focus check all go through this list, so a length edit
// missing from it would have dead arrows and never be checked.
QList<TMillimetreEdit *> TWizEtiquettes::MillimetreEdits() const
{
    return {mmLargeur,       mmHauteur,     mmMargeSuperieure, mmMargeLaterale,
            mmPasHorizontal, mmPasVertical, mmIntSuperieure,   mmIntLaterale};
}

// Null for a value without a record, such as Aucune.
QLabel *TWizEtiquettes::Caption(TEtiquetteValeur valeur) const
{
    for (const Valeur &v : m_valeurs)
        if (v.valeur == valeur)
            return v.caption;
    return nullptr;
}

TEtiquetteSchema *TWizEtiquettes::Schema(TEtiquetteValeur valeur) const
{
    for (const Valeur &v : m_valeurs)
        if (v.valeur == valeur)
            return v.schema;
    return nullptr;
}

// Aucune stands for the mark beside the field list; a measure without help has no mark to return.
QLabel *TWizEtiquettes::HelpMark(TEtiquetteValeur valeur) const
{
    if (valeur == TEtiquetteValeur::Aucune)
        return m_marqueChamps;
    for (const Valeur &v : m_valeurs)
        if (v.valeur == valeur)
            return v.mark;
    return nullptr;
}

int TWizEtiquettes::PageIndex() const
{
    return pages->currentIndex();
}

// Every page change comes through here. An index outside the stack is ignored, so the callers can
// add or subtract one without checking the ends. The new page is prepared before it is shown.
void TWizEtiquettes::GoToPage(int index)
{
    if (index < 0 || index >= pages->count())
        return;
    lblBulle->hide();
    // The pitch page comes after the label sizes, so on entry the pitches are compared with the
    // sizes as they now stand.
    if (index == 3)
        FixPitches();
    if (index == pages->count() - 1)
        FillEndPage();
    pages->setCurrentIndex(index);
    lblTitre->setText(TitresPages().at(index));
    UpdateButtons();
}

void TWizEtiquettes::UpdateButtons()
{
    const int index = PageIndex();
    btnPrecedent->setEnabled(index > 0);
    btnSuivant->setEnabled(index < pages->count() - 1);
    // Finishing is possible from the last two pages, 6 and 7, that is from the name page on.
    btnTerminer->setEnabled(index >= pages->count() - 2);
}

// A pitch shorter than its label cannot be: it takes the label's size.
void TWizEtiquettes::FixPitches()
{
    const struct
    {
        TMillimetreEdit *pitch, *size;
    } pairs[] = {{mmPasHorizontal, mmLargeur}, {mmPasVertical, mmHauteur}};
    // With a width of 70 mm, a horizontal pitch of 65 mm or an unreadable one becomes 70 mm, while
    // 72 mm stays. An unreadable size changes nothing, since there is nothing to compare with.
    for (const auto &p : pairs) {
        double pitch = 0, size = 0;
        if (ReadMillimetres(p.size->Edit->text(), &size) &&
            (!ReadMillimetres(p.pitch->Edit->text(), &pitch) || pitch < size))
            p.pitch->Edit->setText(p.size->Edit->text());
    }
    SyncArrows();
}

// Position mirrors the text in tenths: "12,5 mm" gives 125. It does not follow the edit by itself,
// so code that rewrites the text has to call this or set Position, as Step does.
void TWizEtiquettes::SyncArrows()
{
    for (TMillimetreEdit *mm : MillimetreEdits())
        mm->Position = MillimetreTenths(mm->Edit->text());
}

// Starts from the text and not from Position, so a value just typed and not yet tidied is the one
// that moves.
void TWizEtiquettes::Step(TMillimetreEdit *edit, bool up)
{
    edit->Edit->setText(StepMillimetres(edit->Edit->text(), up, edit->Maximum));
    edit->Position = MillimetreTenths(edit->Edit->text());
    Emphasise(edit->Valeur);
}

// Finds the value's page first, then turns its caption bold, the other caption of that page back
// to normal, and passes the value to the drawing. Other pages keep their state. A value without a
// record leaves page at -1, which matches no record, so nothing changes.
void TWizEtiquettes::Emphasise(TEtiquetteValeur valeur)
{
    int page = -1;
    for (const Valeur &v : m_valeurs)
        if (v.valeur == valeur)
            page = v.page;
    for (const Valeur &v : m_valeurs) {
        if (v.page != page)
            continue;
        QFont font = v.caption->font();
        font.setBold(v.valeur == valeur);
        v.caption->setFont(font);
        v.schema->SetEmphasis(valeur);
    }
}

// Finds the help text and the widget to place it by, then moves the shared bubble to the mark's
// page.
void TWizEtiquettes::ShowBubble(QLabel *mark)
{
    QWidget *page = mark->parentWidget();
    QString text;
    QWidget *anchor = nullptr;
    if (mark == m_marqueChamps) {
        text = kWizAideChamps;
        anchor = lstChamps;
    } else {
        for (const Valeur &v : m_valeurs)
            if (v.mark == mark) {
                text = v.help;
                anchor = v.edit;
            }
    }
    // A mark that belongs to no value opens nothing.
    if (!anchor)
        return;
    // Changing the parent hides a widget, so show is needed below even when the bubble was already
    // open.
    lblBulle->setParent(page);
    lblBulle->setText(text);
    // The size has to be settled before the position is worked out, because the width is part of
    // it.
    lblBulle->adjustSize();
    const QPoint at = anchor->mapTo(page, QPoint(0, 0));
    // The field help covers the top of the list. The others end 50 pixels into their edit and 20
    // below its top: with the width of 260, an edit at (300, 40) puts the bubble at (90, 60).
    if (mark == m_marqueChamps)
        lblBulle->move(at);
    else
        lblBulle->move(at.x() - lblBulle->width() + 50, at.y() + 20);
    lblBulle->show();
    // Brings the bubble above the page's other widgets, which it overlaps.
    lblBulle->raise();
}

// Serves four kinds of watched object in turn: help marks, pages, length edits and the two count
// boxes. The help marks go first, and their hover events end here.
bool TWizEtiquettes::eventFilter(QObject *watched, QEvent *event)
{
    const QEvent::Type type = event->type();
    if (auto *mark = qobject_cast<QLabel *>(watched);
        mark && (mark == m_marqueChamps || m_marques.contains(mark))) {
        if (type == QEvent::Enter || type == QEvent::MouseMove) {
            ShowBubble(mark);
            return true;
        }
        return QDialog::eventFilter(watched, event);
    }
    // The pages are the direct children of the stack, which tells them from the other watched
    // widgets. Returning false lets the page have the move as well.
    if (type == QEvent::MouseMove && watched->parent() == pages) {
        lblBulle->hide();
        return false;
    }
    for (TMillimetreEdit *mm : MillimetreEdits()) {
        if (watched != mm->Edit)
            continue;
        if (type == QEvent::FocusIn)
            Emphasise(mm->Valeur);
        else if (type == QEvent::FocusOut && !m_normalising &&
                 static_cast<QFocusEvent *>(event)->reason() != Qt::ActiveWindowFocusReason &&
                 static_cast<QFocusEvent *>(event)->reason() != Qt::PopupFocusReason) {
            // The error box takes the focus from the window: that is no leaving.
            m_normalising = true;
            bool ok = false;
            const QString text = NormaliseMillimetres(mm->Edit->text(), &ok);
            if (!ok) {
                ShowError(QStringLiteral("La valeur introduite est incorrecte"));
                // The wrong text is left as typed and the cursor goes back to it, so the user can
                // correct it.
                mm->Edit->setFocus();
            } else {
                mm->Edit->setText(text);
                SyncArrows();
            }
            m_normalising = false;
        }
        return QDialog::eventFilter(watched, event);
    }
    // Only the count boxes are left here. They need no check on leaving, because a spin box keeps
    // its own value a number within its range.
    if (type == QEvent::FocusIn) {
        if (watched == edtHorizontal)
            Emphasise(TEtiquetteValeur::NbHorizontal);
        else if (watched == edtVertical)
            Emphasise(TEtiquetteValeur::NbVertical);
    }
    return QDialog::eventFilter(watched, event);
}

void TWizEtiquettes::ApplyFormat(const QTextCharFormat &format)
{
    // The selection, or what is typed next when nothing is selected.
    reContenu->mergeCurrentCharFormat(format);
    // The font and size lists take the focus when used; giving it back lets typing go on at once.
    reContenu->setFocus();
}

// Shows the format at the cursor in the toolbar. It runs on each cursor or format change, so it
// only reads the text and never alters it.
void TWizEtiquettes::UpdateToolBar()
{
    const QTextCharFormat format = reContenu->currentCharFormat();
    const QFont font = format.font();
    const QList<QWidget *> controls = {cbPolice,    cbTaille,  btnGras,   btnItalique,
                                       btnSouligne, btnGauche, btnCentre, btnDroite};
    // A QSignalBlocker cannot be copied, so the list holds shared pointers. Signals come back when
    // the list goes out of scope at the end of the method.
    QList<std::shared_ptr<QSignalBlocker>> blockers;
    for (QWidget *w : controls)
        blockers << std::make_shared<QSignalBlocker>(w);
    const int police = cbPolice->findText(font.family());
    // A font that is not in the list leaves the previous choice showing.
    if (police >= 0)
        cbPolice->setCurrentIndex(police);
    // Whole sizes come out without decimals, so 12.0 reads "12" like the list entries, and 10.5
    // reads "10.5".
    cbTaille->setCurrentText(QString::number(font.pointSizeF() > 0 ? font.pointSizeF() : font.pointSize()));
    btnGras->setChecked(font.bold());
    btnItalique->setChecked(font.italic());
    btnSouligne->setChecked(font.underline());
    const Qt::Alignment alignment = reContenu->alignment() & Qt::AlignHorizontal_Mask;
    btnCentre->setChecked(alignment == Qt::AlignHCenter);
    btnDroite->setChecked(alignment == Qt::AlignRight);
    // Left is whatever is neither centred nor right, so justified text shows as left too.
    btnGauche->setChecked(!btnCentre->isChecked() && !btnDroite->isChecked());
}

void TWizEtiquettes::FillEndPage()
{
    lblFinNom->setText(QStringLiteral("Nom : ") + edtNom->text().trimmed());
    lblFinReference->setText(QStringLiteral("Référence : ") + edtReference->text().trimmed());
    // The preview gets its own copy of the text, so later edits show only when the page is entered
    // again.
    reApercu->setDocument(reContenu->document()->clone(reApercu));
}

// Keeps the pointer without owning it, so the format has to outlive its use by the dialog. Null
// drops the earlier format and leaves the editors as they are.
void TWizEtiquettes::LoadEtiquette(TEtiquette *format)
{
    m_format = format;
    if (!format)
        return;
    // Previews write to this copy, which starts with every field of the format, including those no
    // editor shows.
    m_copie = *format;
    edtNom->setText(format->Nom);
    edtReference->setText(format->ReferenceEtiq);
    edtHorizontal->setValue(format->TotEtiqHorizontal);
    edtVertical->setValue(format->TotEtiqVertical);
    const QList<QPair<TMillimetreEdit *, double>> valeurs = {
        {mmLargeur, format->Largeur},
        {mmHauteur, format->Hauteur},
        {mmMargeSuperieure, format->MargeSuperieure},
        {mmMargeLaterale, format->MargeLaterale},
        {mmPasHorizontal, format->PasHorizontal},
        {mmPasVertical, format->PasVertical},
        {mmIntSuperieure, format->MargeIntSuperieur},
        {mmIntLaterale, format->MargeIntLaterale},
    };
    // Written with full digits and not the four of a tidied value, so a length the user never
    // visits is not rounded on saving.
    for (const auto &[edit, value] : valeurs)
        edit->Edit->setText(FormatMillimetres(value));
    SyncArrows();
    // Content that cannot be loaded as rich text is shown as plain UTF-8 text.
    if (!LoadRichText(format->GetContenu(), *reContenu->document()))
        reContenu->setPlainText(QString::fromUtf8(format->GetContenu()));
    UpdateToolBar();
}

// Writes every editor into the given format, which may be the caller's or the working copy, and
// sets m_diagnostic on the way.
void TWizEtiquettes::SaveEtiquette(TEtiquette &format)
{
    format.Nom = edtNom->text().trimmed();
    format.ReferenceEtiq = edtReference->text().trimmed();
    format.TotEtiqHorizontal = edtHorizontal->value();
    format.TotEtiqVertical = edtVertical->value();
    // The list holds pointers to the format's fields, so a successful read lands directly in them.
    const QList<QPair<TMillimetreEdit *, double *>> valeurs = {
        {mmLargeur, &format.Largeur},
        {mmHauteur, &format.Hauteur},
        {mmMargeSuperieure, &format.MargeSuperieure},
        {mmMargeLaterale, &format.MargeLaterale},
        {mmPasHorizontal, &format.PasHorizontal},
        {mmPasVertical, &format.PasVertical},
        {mmIntSuperieure, &format.MargeIntSuperieur},
        {mmIntLaterale, &format.MargeIntLaterale},
    };
    // An unreadable value (never left, so never checked) keeps the format's.
    for (const auto &[edit, value] : valeurs)
        ReadMillimetres(edit->Edit->text(), value);
    const QString premiere = reContenu->document()->firstBlock().text();
    // The whole first line has to be the keyword, whatever its case and outer spaces: " kromp "
    // counts, "kromp 2" does not. The text is then taken as a request and not as content, so the
    // format keeps the content it had.
    m_diagnostic = premiere.trimmed().toUpper() == kWizEtiquettesKeyword;
    if (!m_diagnostic)
        format.Contenu = WriteRtf(*reContenu->document());
}

void TWizEtiquettes::Preview(bool withFrames)
{
    // Saving comes first because it also sets m_diagnostic, which the preview call passes on. It
    // fills the working copy, so looking at a preview does not commit anything to the caller's
    // format.
    SaveEtiquette(m_copie);
    if (m_etiquettes)
        m_etiquettes->PreviewEtiquette(&m_copie, withFrames, m_diagnostic);
}
