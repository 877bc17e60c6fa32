/*
 * Keeps a QTextEdit and its tool bar in step in both directions. A tool used by the user writes to
 * the text, for fonts and styles as a one-property format passed to AppliqueFormat; a moved caret
 * or a changed format comes back through MajBoutons and MajAlignement, which set the tools without
 * touching the text. The read-only flag of the QTextEdit is the one lock state: SetLectureSeule
 * sets it, and the clipboard and field code read it again. ChargeTexte replaces the text and
 * starts a new undo history.
 */
#include "documents/ui/EditeurCourrier.h"

#include "core/base/Messages.h"
#include "platform/rtf/RtfReader.h"

#include <QAction>
#include <QActionGroup>
#include <QComboBox>
#include <QFontComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QTextCursor>
#include <QTextEdit>
#include <QToolBar>
#include <QVBoxLayout>
#include <cmath>

namespace {

// Draws four lines, 3 pixels apart, that stand for a paragraph. The start of each line follows
// from its width within the span 2 to 14: for the width 8, left gives 2 to 10, right 6 to 14 and
// centred 4 to 12. Any value other than left or right is drawn centred.
QIcon EcIconeAlignement(Qt::Alignment align)
{
    QPixmap pixmap(16, 16);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setPen(QPen(QColor(50, 50, 50), 1));
    const int widths[] = {12, 8, 12, 6};
    for (int i = 0; i < 4; ++i) {
        const int w = widths[i];
        const int x = align == Qt::AlignLeft ? 2 : align == Qt::AlignRight ? 14 - w : 8 - w / 2;
        p.drawLine(x, 3 + 3 * i, x + w, 3 + 3 * i);
    }
    return QIcon(pixmap);
}

// The insets are the editor's, not the document's, so they never go into
// the saved text.
class TEcTexte : public QTextEdit
{
public:
    // setViewportMargins is protected in QAbstractScrollArea, so setting the insets takes a
    // subclass. The bottom stays at 0, so the text runs down to the lower edge.
    explicit TEcTexte(QWidget *parent) : QTextEdit(parent) { setViewportMargins(56, 22, 56, 0); }
};

// The tool bar creates the action and owns it; the caller keeps a plain pointer that lives as long
// as the bar.
QAction *EcAction(QToolBar *bar, const QString &name, const QString &text, const QString &tip)
{
    QAction *a = bar->addAction(text);
    a->setObjectName(name);
    a->setToolTip(tip);
    return a;
}

} // namespace

// Members are initialised in the order the class declares them, so the tool bar and the field
// panel must stay declared ahead of the widgets that take them as parent.
TEditeurCourrier::TEditeurCourrier(QWidget *parent)
    : QWidget(parent), tbEdition(new QToolBar(this)), cmbPolice(new QFontComboBox(tbEdition)),
      edtTaille(new QSpinBox(tbEdition)), pnlChamps(new QWidget(this)),
      lblChamps(new QLabel(QStringLiteral("Champs d'information :"), pnlChamps)),
      cmbChamps(new QComboBox(pnlChamps)), reDocument(new TEcTexte(this)),
      m_alignements(new QActionGroup(this))
{
    setObjectName(QStringLiteral("EditeurCourrier"));
    tbEdition->setObjectName(QStringLiteral("tbEdition"));
    tbEdition->setIconSize(QSize(16, 16));
    cmbPolice->setObjectName(QStringLiteral("cmbPolice"));
    cmbPolice->setToolTip(QStringLiteral("Police"));
    cmbPolice->setEditable(false);
    edtTaille->setObjectName(QStringLiteral("edtTaille"));
    edtTaille->setToolTip(QStringLiteral("Taille"));
    edtTaille->setRange(1, 1638);
    edtTaille->setValue(10);
    tbEdition->addWidget(cmbPolice);
    tbEdition->addWidget(edtTaille);
    tbEdition->addSeparator();
    actGras = EcAction(tbEdition, QStringLiteral("actGras"), QStringLiteral("G"), QStringLiteral("Gras"));
    actItalique =
        EcAction(tbEdition, QStringLiteral("actItalique"), QStringLiteral("I"), QStringLiteral("Italique"));
    actSouligne =
        EcAction(tbEdition, QStringLiteral("actSouligne"), QStringLiteral("S"), QStringLiteral("Souligné"));
    // Each style starts again from the widget's own font; without that the italic button would
    // also be bold.
    QFont f = font();
    f.setBold(true);
    actGras->setFont(f);
    f = font();
    f.setItalic(true);
    actItalique->setFont(f);
    f = font();
    f.setUnderline(true);
    actSouligne->setFont(f);
    // Being checkable is what makes `triggered` carry the new on/off state that the style handlers
    // below write.
    for (QAction *a : {actGras, actItalique, actSouligne})
        a->setCheckable(true);
    tbEdition->addSeparator();
    actGauche = EcAction(tbEdition, QStringLiteral("actGauche"), QStringLiteral("Gauche"),
                         QStringLiteral("Aligner à gauche"));
    actCentre =
        EcAction(tbEdition, QStringLiteral("actCentre"), QStringLiteral("Centre"), QStringLiteral("Centrer"));
    actDroite = EcAction(tbEdition, QStringLiteral("actDroite"), QStringLiteral("Droite"),
                         QStringLiteral("Aligner à droite"));
    actGauche->setIcon(EcIconeAlignement(Qt::AlignLeft));
    actCentre->setIcon(EcIconeAlignement(Qt::AlignHCenter));
    actDroite->setIcon(EcIconeAlignement(Qt::AlignRight));
    for (QAction *a : {actGauche, actCentre, actDroite}) {
        a->setCheckable(true);
        m_alignements->addAction(a);
    }
    // Exclusive, so checking one alignment unchecks the other two; MajAlignement counts on this
    // and checks just one.
    m_alignements->setExclusive(true);
    actGauche->setChecked(true);
    tbEdition->addSeparator();
    actAnnuler = EcAction(tbEdition, QStringLiteral("actAnnuler"), QStringLiteral("Annuler"),
                          QStringLiteral("Annuler la dernière modification"));
    actCouper =
        EcAction(tbEdition, QStringLiteral("actCouper"), QStringLiteral("Couper"), QStringLiteral("Couper"));
    actCopier =
        EcAction(tbEdition, QStringLiteral("actCopier"), QStringLiteral("Copier"), QStringLiteral("Copier"));
    actColler =
        EcAction(tbEdition, QStringLiteral("actColler"), QStringLiteral("Coller"), QStringLiteral("Coller"));

    pnlChamps->setObjectName(QStringLiteral("pnlChamps"));
    lblChamps->setObjectName(QStringLiteral("lblChamps"));
    lblChamps->setBuddy(cmbChamps);
    cmbChamps->setObjectName(QStringLiteral("cmbChamps"));
    cmbChamps->setMaxVisibleItems(20);
    auto *champs = new QHBoxLayout(pnlChamps);
    champs->setContentsMargins(0, 0, 0, 0);
    champs->addWidget(lblChamps);
    champs->addWidget(cmbChamps, 1);

    reDocument->setObjectName(QStringLiteral("reDocument"));
    reDocument->setAcceptRichText(true);
    // The insets show the editor's white, as the page's margins.
    reDocument->setAutoFillBackground(true);
    // The automatic fill paints with the Window role while the text area uses Base, hence the copy
    // of one colour into the other.
    QPalette palette = reDocument->palette();
    palette.setColor(QPalette::Window, palette.color(QPalette::Base));
    reDocument->setPalette(palette);

    auto *haut = new QHBoxLayout;
    haut->setContentsMargins(0, 0, 0, 0);
    haut->addWidget(tbEdition, 1);
    haut->addWidget(pnlChamps);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);
    layout->addLayout(haut);
    layout->addWidget(reDocument, 1);

    // `activated` comes from a choice by the user, not from setCurrentIndex, so putting the box
    // back to -1 does not call ChampChoisi again.
    connect(cmbChamps, &QComboBox::activated, this, &TEditeurCourrier::ChampChoisi);
    // The tools act on the selection (or the typing format) when the user
    // uses them; the editor's changes move them back without acting.
    connect(cmbPolice, &QFontComboBox::currentFontChanged, this, [this](const QFont &font) {
        // The format holds the family alone: merged into the text, it leaves size, weight and the
        // rest as they were.
        QTextCharFormat format;
        format.setFontFamilies({font.family()});
        AppliqueFormat(format);
    });
    // `valueChanged` is also emitted when code sets the value, which is why MajBoutons blocks the
    // box's signals.
    connect(edtTaille, &QSpinBox::valueChanged, this, [this](int size) {
        QTextCharFormat format;
        format.setFontPointSize(size);
        AppliqueFormat(format);
    });
    // `triggered` is not emitted by setChecked, so MajBoutons can move the style buttons without
    // reaching these handlers.
    connect(actGras, &QAction::triggered, this, [this](bool on) {
        QTextCharFormat format;
        format.setFontWeight(on ? QFont::Bold : QFont::Normal);
        AppliqueFormat(format);
    });
    connect(actItalique, &QAction::triggered, this, [this](bool on) {
        QTextCharFormat format;
        format.setFontItalic(on);
        AppliqueFormat(format);
    });
    connect(actSouligne, &QAction::triggered, this, [this](bool on) {
        QTextCharFormat format;
        format.setFontUnderline(on);
        AppliqueFormat(format);
    });
    // Alignment belongs to paragraphs, so these bypass AppliqueFormat, which handles character
    // formats.
    connect(actGauche, &QAction::triggered, this, [this] { reDocument->setAlignment(Qt::AlignLeft); });
    connect(actCentre, &QAction::triggered, this, [this] { reDocument->setAlignment(Qt::AlignHCenter); });
    connect(actDroite, &QAction::triggered, this, [this] { reDocument->setAlignment(Qt::AlignRight); });
    connect(actAnnuler, &QAction::triggered, reDocument, &QTextEdit::undo);
    connect(actCouper, &QAction::triggered, reDocument, &QTextEdit::cut);
    connect(actCopier, &QAction::triggered, reDocument, &QTextEdit::copy);
    connect(actColler, &QAction::triggered, reDocument, &QTextEdit::paste);
    // Two signals are needed: moving to a paragraph with another alignment but the same character
    // format emits no format change.
    connect(reDocument, &QTextEdit::currentCharFormatChanged, this, &TEditeurCourrier::MajBoutons);
    connect(reDocument, &QTextEdit::cursorPositionChanged, this, &TEditeurCourrier::MajAlignement);
    connect(reDocument, &QTextEdit::copyAvailable, this, [this](bool selection) {
        actCopier->setEnabled(selection);
        actCouper->setEnabled(selection && !reDocument->isReadOnly());
    });
}

// Replaces the previous list. The label is what the box shows; the field travels as the item's
// data, where ChampChoisi reads it.
void TEditeurCourrier::SetChamps(const QList<QPair<QString, QString>> &champs)
{
    cmbChamps->clear();
    for (const auto &[label, champ] : champs)
        cmbChamps->addItem(label, champ);
    // Adding to an empty box selects its first item; -1 leaves nothing shown as chosen.
    cmbChamps->setCurrentIndex(-1);
}

bool TEditeurCourrier::LectureSeule() const
{
    return reDocument->isReadOnly();
}

// The editor's flag is set first because MajPressePapier, called last, reads it to decide on
// cutting.
void TEditeurCourrier::SetLectureSeule(bool lectureSeule)
{
    reDocument->setReadOnly(lectureSeule);
    // Fields inserted while reading would show but never be saved.
    cmbChamps->setEnabled(!lectureSeule);
    // The list's type is spelled out because the two pointers have different types and share only
    // the base QWidget.
    for (QWidget *w : std::initializer_list<QWidget *>{cmbPolice, edtTaille})
        w->setEnabled(!lectureSeule);
    for (QAction *a :
         {actGras, actItalique, actSouligne, actGauche, actCentre, actDroite, actAnnuler, actColler})
        a->setEnabled(!lectureSeule);
    MajPressePapier();
}

void TEditeurCourrier::ChargeTexte(const QByteArray &texte, const QString &sujet)
{
    reDocument->clear();
    // Trimmed for the test only: blanks ahead of the header do not turn an RTF into plain text,
    // and the reader still gets the bytes as stored.
    if (texte.trimmed().startsWith("{\\rtf")) {
        QString erreur;
        if (!ReadRtf(texte, *reDocument->document(), &erreur))
            ShowWarning(sujet + QStringLiteral(" est endommagé : ") + erreur +
                        QStringLiteral("\nSeule sa partie lisible est affichée."));
    } else if (!texte.isEmpty()) {
        // Latin-1 gives one character for each byte, so this conversion cannot fail.
        reDocument->setPlainText(QString::fromLatin1(texte));
    }
    // Without this, undoing could step back past the load to an empty or half-filled text.
    reDocument->document()->clearUndoRedoStacks();
}

// Reads the editor's present state instead of waiting for its signals, which are sent on changes
// only.
void TEditeurCourrier::MajOutils()
{
    MajBoutons(reDocument->currentCharFormat());
    MajAlignement();
    MajPressePapier();
}

void TEditeurCourrier::ChampChoisi(int index)
{
    // The data is read before the index is reset, since `index` is what identifies the choice. No
    // choice and a heading both end as an empty string.
    const QString champ = index >= 0 ? cmbChamps->itemData(index).toString() : QString();
    cmbChamps->setCurrentIndex(-1);
    if (champ.isEmpty() || reDocument->isReadOnly())
        return;
    // Inserting through the cursor replaces the selection, if there is one, and takes the
    // character format found there.
    reDocument->textCursor().insertText(champ);
    reDocument->setFocus();
}

void TEditeurCourrier::MajBoutons(const QTextCharFormat &format)
{
    // Properties the caret's format leaves unset are taken from the document's default font, so
    // the tools show what is displayed.
    const QFont font = format.font().resolve(reDocument->document()->defaultFont());
    {
        // Both boxes signal on set values too; unblocked, showing a mixed selection would write
        // one run's font over all of it.
        QSignalBlocker a(cmbPolice), b(edtTaille);
        cmbPolice->setCurrentFont(QFont(font.family()));
        // The box holds whole points: 10.5 shows as 11. A font sized in pixels has no point size
        // (-1) and shows as 10.
        edtTaille->setValue(int(std::lround(font.pointSizeF() > 0 ? font.pointSizeF() : 10)));
    }
    actGras->setChecked(font.bold());
    actItalique->setChecked(font.italic());
    actSouligne->setChecked(font.underline());
}

void TEditeurCourrier::MajAlignement()
{
    // The mask drops the vertical flags. Whatever is neither right nor centred falls to the left
    // button, so a justified paragraph shows as left.
    const Qt::Alignment align = reDocument->alignment() & Qt::AlignHorizontal_Mask;
    (align & Qt::AlignRight ? actDroite : align & Qt::AlignHCenter ? actCentre : actGauche)->setChecked(true);
}

// Same rule as the copyAvailable handler, needed because that signal does not come when only the
// read-only flag changes.
void TEditeurCourrier::MajPressePapier()
{
    const bool selection = reDocument->textCursor().hasSelection();
    actCopier->setEnabled(selection);
    actCouper->setEnabled(selection && !reDocument->isReadOnly());
}

// With a selection the merge changes the selected text, without one the format of what is typed
// next. The focus then goes back to the text.
void TEditeurCourrier::AppliqueFormat(const QTextCharFormat &format)
{
    reDocument->mergeCurrentCharFormat(format);
    reDocument->setFocus();
}
