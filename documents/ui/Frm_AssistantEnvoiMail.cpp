/*
 * Runs the wizard that writes one mail and sends it to the addresses of the checked pupils, and
 * holds the helpers it shares with the generic mail window. AllerA shows a page, and Suivant
 * checks the current page before calling it. The pupil tree is the source of recipients: its boxes
 * fill the end page's list and the address list of a pass. SendMails posts in batches through a
 * background call and marks the list's rows through Envoye and Refuse. When some were refused,
 * FinAvecErreurs reduces both the list and the tree's boxes to those pupils, so that the next pass
 * covers them alone. m_erreurs links these steps and also holds the window open.
 */
#include "documents/ui/Frm_AssistantEnvoiMail.h"

#include "core/GlobalRecords.h"
#include "core/base/Clock.h"
#include "core/base/FileRoutines.h"
#include "core/base/Messages.h"
#include "core/base/ui/ModalRunner.h"
#include "core/ui/BackgroundCall.h"
#include "core/ui/InputControls.h"
#include "core/ui/ListRoutines.h"
#include "documents/ui/ReglagesMessagerie.h"
#include "documents/ui/SmsRunEnd.h"
#include "model/school/QUIOCLASSE.h"
#include "model/student/Class_DocumentsEleve.h"
#include "model/student/Class_Eleve.h"
#include "platform/rtf/RtfWriter.h"
#include "shell/Frm_Main.h"
#include "shell/WindowMessages.h"

#include <QAction>
#include <QButtonGroup>
#include <QCloseEvent>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontDatabase>
#include <QFrame>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QStackedWidget>
#include <QTextBlockFormat>
#include <QTextCharFormat>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>

// ---- Shared with the generic mail window

int MailSecurityMode(bool tls, const QString &user, const QString &password)
{
    // TLS wins whatever the credentials are. Without it, mode 1 needs both a user and a password:
    // a user with an empty password gives 0.
    if (tls)
        return 2;
    return (!user.isEmpty() && !password.isEmpty()) ? 1 : 0;
}

// Filled from GlobalParams on each call; SendMails calls it at the start of a pass, so settings
// changed before a retry are taken up.
TSmtpParam MailSmtpSettings()
{
    TSmtpParam smtp;
    smtp.Server = GlobalParams.SMTP_SRV;
    smtp.Port = GlobalParams.SMTP_PORT;
    smtp.UserName = GlobalParams.SMTP_USER;
    smtp.Password = GlobalParams.SMTP_PASS;
    smtp.Security = MailSecurityMode(GlobalParams.SMTP_TLS, smtp.UserName, smtp.Password);
    return smtp;
}

// Loaded at the first call and kept in GlobalVar for later ones. A load that gives null is not
// remembered as a failure: the next call tries again, and the caller must test for null.
QLibrary *MailCommLibrary()
{
    if (!GlobalVar.CommLibrary)
        GlobalVar.CommLibrary = LoadCommLibrary();
    return GlobalVar.CommLibrary;
}

TCorpsMail MailBody(QLibrary *library, const QByteArray &rtf, const QString &plainText)
{
    TCorpsMail corps;
    // The writer's RTF is seven-bit: Latin-1 reads it unchanged.
    corps.html = ConvertRtfToHtml(library, QString::fromLatin1(rtf));
    // The plain text is a fallback, filled only when the conversion gave nothing; a body therefore
    // carries HTML or text, not both.
    if (corps.html.isEmpty())
        corps.texte = plainText;
    return corps;
}

// Hands the bar and the percentage label back through the references; both are children of the
// panel and are deleted with it.
QFrame *MailProgressPanel(QWidget *parent, QProgressBar *&bar, QLabel *&percent)
{
    auto *panel = new QFrame(parent);
    panel->setObjectName(QStringLiteral("pnlProgression"));
    percent = new QLabel(QStringLiteral("0%"), panel);
    percent->setObjectName(QStringLiteral("lblPourcentage"));
    // Room for the widest value from the start, so the bar does not change length when the figure
    // goes from one digit to three.
    percent->setMinimumWidth(percent->fontMetrics().horizontalAdvance(QStringLiteral("100%")) + 4);
    bar = new QProgressBar(panel);
    bar->setObjectName(QStringLiteral("pbEnvoi"));
    bar->setRange(0, 100);
    bar->setTextVisible(false);
    auto *row = new QHBoxLayout(panel);
    row->setContentsMargins(0, 0, 0, 0);
    row->addWidget(new QLabel(QStringLiteral("Progression de l'envoi:"), panel));
    row->addWidget(bar, 1);
    row->addWidget(percent);
    return panel;
}

// Splits the addresses into consecutive batches whose sizes add up to `addressCount`; no address
// gives an empty list, so nothing is sent.
QList<int> MailBatchSizes(int addressCount)
{
    QList<int> sizes;
    int pending = 0;
    for (int position = 0; position < addressCount; ++position) {
        ++pending;
        // The test is on the position, counted from 0, and position 0 is left out, so the first
        // batch takes 26 and later ones 25 at most. With 60 addresses the cuts fall after
        // positions 25, 50 and 59: 26, 25 and 9. With 26, both conditions hold at position 25 and
        // give a single batch.
        if ((position > 0 && position % 25 == 0) || position == addressCount - 1) {
            sizes << pending;
            pending = 0;
        }
    }
    return sizes;
}

namespace {

// A white tick on green for the sent state, a white cross on red for any other value.
// SetMailRowState therefore handles the state without a picture itself.
QPixmap MailStatePixmap(int state)
{
    QPixmap pixmap(16, 16);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(state == kMailEnvoye ? QColor(0x2E, 0x9E, 0x44) : QColor(0xD0, 0x2B, 0x2B));
    p.drawEllipse(QRectF(1, 1, 14, 14));
    p.setPen(QPen(Qt::white, 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    if (state == kMailEnvoye) {
        p.drawPolyline(QPolygonF({QPointF(4.5, 8.5), QPointF(7, 11), QPointF(11.5, 5)}));
    } else {
        p.drawLine(QPointF(5, 5), QPointF(11, 11));
        p.drawLine(QPointF(11, 5), QPointF(5, 11));
    }
    return pixmap;
}

// The report's page: school and year, the report's name, the column titles,
// one framed line a row, date and page number at the foot. Portrait when the
// columns fit, landscape otherwise.
QByteArray MailErreursTemplate(const QTreeWidget *vue)
{
    // The widths come in pixels and are converted first, because the page sizes below are in the
    // report's units.
    double largeurColonnes = 0;
    for (int i = 0; i < vue->columnCount(); ++i)
        largeurColonnes += RapportUnitsFromPixels(vue->columnWidth(i));
    // The page width less two margins of 36, the value also written in the JSON below: 684 in
    // portrait, 997.2 in landscape. Columns adding up to 700 units thus turn the page.
    const bool paysage = largeurColonnes > 756 - 72;
    const double largeurPage = paysage ? 1069.2 - 72 : 756 - 72;
    // The first column keeps its width from the list, but at least 20 units.
    const double ref = std::max(20.0, RapportUnitsFromPixels(vue->columnWidth(0)));
    // Builds one memo as JSON text. `extra` is spliced in after the text, so it must start with a
    // comma and be valid JSON members; `texte` is not escaped and must suit a JSON string as it
    // stands. Both go into a single arg call, so a percent mark in one is not taken for a place to
    // fill.
    auto memo = [](double x, double y, double w, double h, const QString &texte, const QString &extra) {
        return QStringLiteral(R"({"type": "memo", "x": %1, "y": %2, "width": %3, "height": %4, "text": "%5"%6})")
            .arg(x)
            .arg(y)
            .arg(w)
            .arg(h)
            .arg(texte, extra);
    };
    const QString cadre = QStringLiteral(R"(, "frame": {"sides": "all", "width": 0.5}, "font": {"size": 8})");
    // A long column title wraps and deepens the whole titles' row rather
    // than being cut ("Date de naissance" in a narrow column).
    const QString titre = QStringLiteral(
        R"(, "frame": {"sides": "all", "width": 0.5}, "fill": "#e6e6e6", "font": {"size": 8, "bold": true})"
        R"(, "stretch": true, "equalHeight": true)");
    const QStringList entete = {
        memo(0, 0, largeurPage / 2, 14, QStringLiteral("[NomEcole]"), QStringLiteral(R"(, "font": {"size": 9})")),
        memo(largeurPage / 2, 0, largeurPage / 2, 14, QStringLiteral("[AnneeScolaire]"),
             QStringLiteral(R"(, "align": "right", "font": {"size": 9})")),
        memo(0, 18, largeurPage, 22, QStringLiteral("[NomRapport]"),
             QStringLiteral(R"(, "align": "center", "font": {"size": 13, "bold": true})")),
        memo(0, 46, ref, 16, QStringLiteral("[COLREFTITLE]"), titre),
        memo(ref, 46, 60, 16, QStringLiteral("[COLTITLE]"), titre),
    };
    // A server's or the address check's reason can be long: the row grows
    // to show it whole rather than cut it at the column's edge.
    const QString cellule = cadre + QStringLiteral(R"(, "stretch": true)");
    // The repeated cell starts at `ref` with the width 60, like its title above and the column
    // band below: the three places must change together.
    const QStringList ligne = {memo(0, 0, ref, 15, QStringLiteral("[COLREF]"), cellule),
                               memo(ref, 0, 60, 15, QStringLiteral("[COL]"), cellule)};
    const QStringList pied = {
        memo(0, 4, largeurPage / 2, 14, QStringLiteral("[DATE]"), QStringLiteral(R"(, "font": {"size": 8})")),
        memo(largeurPage / 2, 4, largeurPage / 2, 14, QStringLiteral("Page [PAGE#] / [TOTALPAGES]"),
             QStringLiteral(R"(, "align": "right", "font": {"size": 8})"))};
    // Each arg call fills the lowest numbers still open, so the arguments follow the numbers and
    // not the places in the text: the title, %7, stands first but is given last.
    const QString json =
        QStringLiteral(R"({"title": "%7", "pages": [{"paper": "A4", "orientation": "%1", "margins": 36, "bands": [)"
                       R"({"type": "pageHeader", "name": "Entete", "height": 64, "views": [%2]},)"
                       R"({"type": "column", "name": "CrossData1", "dataset": "ColumnDataSet", "left": %3, "width": %4, "views": []},)"
                       R"({"type": "masterData", "name": "MasterData1", "dataset": "MasterDataSet", "height": 15, "views": [%5]},)"
                       R"({"type": "pageFooter", "name": "Pied", "height": 20, "views": [%6]}]}]})")
            .arg(paysage ? QStringLiteral("landscape") : QStringLiteral("portrait"), entete.join(QLatin1Char(',')))
            .arg(ref)
            .arg(60)
            .arg(ligne.join(QLatin1Char(',')), pied.join(QLatin1Char(',')), kRapportErreursMail);
    return json.toUtf8();
}

} // namespace

QIcon MailStateIcon(int state)
{
    return QIcon(MailStatePixmap(state));
}

// Keeps the state and its picture together; setting the role alone would leave an outdated icon.
// The state without a result gets a null icon, which removes the earlier one.
void SetMailRowState(QTreeWidgetItem *row, int state)
{
    row->setData(0, kRoleEtatEnvoiMail, state);
    row->setIcon(0, state == kMailSansEtat ? QIcon() : MailStateIcon(state));
}

int MailRowState(const QTreeWidgetItem *row)
{
    // A row that was never marked has no data under the role and counts as having no state.
    const QVariant v = row->data(0, kRoleEtatEnvoiMail);
    return v.isValid() ? v.toInt() : kMailSansEtat;
}

// Takes the layout from the list's column widths and the rows from the list itself. The report is
// given a raw pointer to `donnees`, so that tree is made first and both travel in the returned
// object, which must live as long as the report is in use.
std::unique_ptr<TRapportErreursMail> CreeRapportErreursMail(const QTreeWidget *liste, const QString &anneeScolaire)
{
    auto r = std::make_unique<TRapportErreursMail>();
    r->donnees = std::make_unique<QTreeWidget>();
    r->rapport = std::make_unique<TRapport>(kRapportErreursMail, MailErreursTemplate(liste), r->donnees.get());
    r->rapport->SetVariable(QStringLiteral("NomEcole"), GlobalParams.NOM_ECOLE);
    r->rapport->SetVariable(QStringLiteral("AnneeScolaire"), anneeScolaire);
    r->rapport->SetColumnsFromListView(liste);
    return r;
}

// ---- The wizard

const QString TFrmAssistantEnvoiMail::kTitre = QStringLiteral("Assistant d'envoi de courriers électroniques");

namespace {

const QString kMailTitreVerification = QStringLiteral("Vérification des données");
const QString kMailSousTitreVerification = QStringLiteral("Cet écran vérifie l'intégrité des informations encodées");

// The object name and the two heading lines of one page.
struct MailTitrePage
{
    const char *objet;
    QString titre;
    QString sousTitre;
};

// Indexed by page number: the entries must stay in the order in which the constructor adds the
// pages to the stack, and there must be one for each page.
const QList<MailTitrePage> &MailTitresPages()
{
    static const QList<MailTitrePage> titres = {
        {"wmWelcomeWizardPage2", QStringLiteral("Envoi de courriers électroniques "), QString()},
        {"WpEditDoc", QStringLiteral("Création du contenu du mail"),
         QStringLiteral("Cette étape permet de créer le contenu de votre message électronique")},
        {"wmInteriorWizardPage1", kMailTitreVerification, kMailSousTitreVerification},
        {"wmInteriorWizardPage3", kMailTitreVerification, kMailSousTitreVerification},
        {"wmInteriorWizardPage2", kMailTitreVerification, kMailSousTitreVerification},
        {"wmEndPage", QStringLiteral("Fin de l'assistant d'envoi de mail vers les responsables"), QString()},
    };
    return titres;
}

// `basculant` makes the button stay down when clicked; such a button then emits `toggled` with its
// new state.
QToolButton *MailOutil(QWidget *parent, const char *nom, const QString &texte, const QString &bulle,
                       bool basculant = false)
{
    auto *b = new QToolButton(parent);
    b->setObjectName(QLatin1String(nom));
    b->setText(texte);
    b->setToolTip(bulle);
    b->setCheckable(basculant);
    return b;
}

// A wait that keeps the window painted (the last row's picture shows
// before the window closes).
void MailPause(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    // Painting and timers go on, while clicks and keys are held back, so the user cannot start
    // another action during the wait.
    loop.exec(QEventLoop::ExcludeUserInputEvents);
}

} // namespace

// Builds the pages once; what must be fresh for each opening is done in showEvent.
TFrmAssistantEnvoiMail::TFrmAssistantEnvoiMail(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("FrmAssistantEnvoiMail"));
    setWindowTitle(kTitre);
    resize(760, 560);

    lblTitre = new QLabel(this);
    lblTitre->setObjectName(QStringLiteral("lblTitre"));
    QFont gras = lblTitre->font();
    gras.setBold(true);
    gras.setPointSize(gras.pointSize() + 2);
    lblTitre->setFont(gras);
    lblSousTitre = new QLabel(this);
    lblSousTitre->setObjectName(QStringLiteral("lblSousTitre"));

    pages = new QStackedWidget(this);
    // The order of these calls gives the pages their numbers, which AllerA, Suivant and
    // MailTitresPages rely on. The stack also becomes the owner of the pages, which are created
    // without a parent.
    pages->addWidget(CreePageSujet());
    pages->addWidget(CreePageContenu());
    pages->addWidget(CreePageEleves());
    pages->addWidget(CreePagePieceJointe());
    pages->addWidget(CreePageSuivi());
    pages->addWidget(CreePageFin());
    for (int i = 0; i < NombrePages; ++i)
        pages->widget(i)->setObjectName(QLatin1String(MailTitresPages()[i].objet));

    btnPrecedent = new QPushButton(QStringLiteral("< Précédent"), this);
    btnSuivant = new QPushButton(QStringLiteral("Suivant >"), this);
    btnTerminer = new QPushButton(QStringLiteral("Terminer"), this);
    btnAnnuler = new QPushButton(QStringLiteral("Annuler"), this);
    btnPrecedent->setObjectName(QStringLiteral("btnPrecedent"));
    btnSuivant->setObjectName(QStringLiteral("btnSuivant"));
    btnTerminer->setObjectName(QStringLiteral("btnTerminer"));
    btnAnnuler->setObjectName(QStringLiteral("btnAnnuler"));
    // In a QDialog, an auto-default button is clicked by Enter; switched off, Enter in the subject
    // field does not move the wizard.
    for (QPushButton *b : {btnPrecedent, btnSuivant, btnTerminer, btnAnnuler})
        b->setAutoDefault(false);
    connect(btnPrecedent, &QPushButton::clicked, this, [this] { Precedent(); });
    connect(btnSuivant, &QPushButton::clicked, this, [this] { Suivant(); });
    connect(btnTerminer, &QPushButton::clicked, this, [this] { Terminer(); });
    connect(btnAnnuler, &QPushButton::clicked, this, [this] { Annuler(); });

    auto *boutons = new QHBoxLayout;
    boutons->addStretch();
    boutons->addWidget(btnPrecedent);
    boutons->addWidget(btnSuivant);
    boutons->addWidget(btnTerminer);
    boutons->addSpacing(12);
    boutons->addWidget(btnAnnuler);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(lblTitre);
    layout->addWidget(lblSousTitre);
    auto *trait = new QFrame(this);
    trait->setFrameShape(QFrame::HLine);
    layout->addWidget(trait);
    layout->addWidget(pages, 1);
    layout->addLayout(boutons);

    // Must come last, since it sets the titles, the stack and the four buttons created above.
    AllerA(PageSujet);
}

TFrmAssistantEnvoiMail::~TFrmAssistantEnvoiMail() = default;

QWidget *TFrmAssistantEnvoiMail::CreePageSujet()
{
    auto *page = new QWidget;
    auto *l = new QVBoxLayout(page);
    l->addWidget(new QLabel(QStringLiteral("Indiquez le sujet du courriel :"), page));
    // SendMails reads this text twice over: as the mail's subject and, through Envoye, as the
    // label recorded for the pupil.
    edLibelle = new QLineEdit(page);
    edLibelle->setObjectName(QStringLiteral("edLibelle"));
    SetControlColour(edLibelle, RequiredColour());
    l->addWidget(edLibelle);
    l->addStretch();
    return page;
}

// Wires the text and its tools in two directions. The tools write through AppliqueFormat, the
// text's signals call MontreAttributs, and m_majBarre, set while the tools are being updated,
// stops the second path from starting the first.
QWidget *TFrmAssistantEnvoiMail::CreePageContenu()
{
    auto *page = new QWidget;
    auto *barre = new QHBoxLayout;
    cmbFontName = new QComboBox(page);
    cmbFontName->setObjectName(QStringLiteral("cmbFontName"));
    cmbFontName->setMinimumWidth(160);
    edFontSize = new QSpinBox(page);
    edFontSize->setObjectName(QStringLiteral("edFontSize"));
    edFontSize->setRange(1, 96);
    edFontSize->setValue(10);
    btnUndo = MailOutil(page, "btnUndo", QStringLiteral("↶"), QStringLiteral("Annuler"));
    btnCut = MailOutil(page, "btnCut", QStringLiteral("✂"), QStringLiteral("Couper"));
    btnCopy = MailOutil(page, "btnCopy", QStringLiteral("⎘"), QStringLiteral("Copier"));
    btnPaste = MailOutil(page, "btnPaste", QStringLiteral("📋"), QStringLiteral("Coller"));
    btnBold = MailOutil(page, "btnBold", QStringLiteral("G"), QStringLiteral("Gras"), true);
    btnItalic = MailOutil(page, "btnItalic", QStringLiteral("I"), QStringLiteral("Italique"), true);
    btnUnderline = MailOutil(page, "btnUnderline", QStringLiteral("S"), QStringLiteral("Souligné"), true);
    btnAlignLeft = MailOutil(page, "btnAlignLeft", QStringLiteral("⇤"), QStringLiteral("Aligner à gauche"), true);
    btnAlignCenter = MailOutil(page, "btnAlignCenter", QStringLiteral("↔"), QStringLiteral("Centrer"), true);
    btnAlignRight = MailOutil(page, "btnAlignRight", QStringLiteral("⇥"), QStringLiteral("Aligner à droite"), true);
    // A button group is exclusive by default, so one alignment is down at a time and a second
    // click does not release it.
    auto *alignements = new QButtonGroup(page);
    for (QToolButton *b : {btnAlignLeft, btnAlignCenter, btnAlignRight})
        alignements->addButton(b);
    barre->addWidget(cmbFontName);
    barre->addWidget(edFontSize);
    for (QToolButton *b : {btnUndo, btnCut, btnCopy, btnPaste, btnBold, btnItalic, btnUnderline, btnAlignLeft,
                           btnAlignCenter, btnAlignRight})
        barre->addWidget(b);
    barre->addStretch();

    richDocument = new TEditeurMail(page);
    richDocument->setObjectName(QStringLiteral("richDocument"));
    richDocument->setAcceptRichText(true);
    richDocument->setContextMenuPolicy(Qt::CustomContextMenu);
    // The size the toolbar starts with is the size typed.
    QFont police = richDocument->document()->defaultFont();
    police.setPointSize(10);
    richDocument->document()->setDefaultFont(police);

    pmEditeur = new QMenu(this);
    pmEditeur->setObjectName(QStringLiteral("pmEditeur"));
    actAnnuler = pmEditeur->addAction(QStringLiteral("Annuler"), richDocument, &QTextEdit::undo);
    pmEditeur->addSeparator();
    actCouper = pmEditeur->addAction(QStringLiteral("Couper"), richDocument, &QTextEdit::cut);
    actCopier = pmEditeur->addAction(QStringLiteral("Copier"), richDocument, &QTextEdit::copy);
    actColler = pmEditeur->addAction(QStringLiteral("Coller"), richDocument, &QTextEdit::paste);
    // textCursor gives a copy, but removing through it edits the document itself, and the editor's
    // own cursor follows.
    actSupprimer = pmEditeur->addAction(QStringLiteral("Supprimer"), this,
                                        [this] { richDocument->textCursor().removeSelectedText(); });
    pmEditeur->addSeparator();
    actSelectionnerTout = pmEditeur->addAction(QStringLiteral("Sélectionner tout"), richDocument, &QTextEdit::selectAll);
    connect(richDocument, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &pos) { pmEditeur->popup(richDocument->viewport()->mapToGlobal(pos)); });

    // Cut, copy and delete need a selection.
    auto selection = [this](bool oui) {
        for (QToolButton *b : {btnCut, btnCopy})
            b->setEnabled(oui);
        for (QAction *a : {actCouper, actCopier, actSupprimer})
            a->setEnabled(oui);
    };
    // copyAvailable is sent only when the selection appears or goes, so the starting state has to
    // be set by hand.
    selection(false);
    connect(richDocument, &QTextEdit::copyAvailable, this, selection);
    // Both signals are needed: alignment belongs to the paragraph, and crossing into another one
    // with the same character format sends only the cursor's.
    connect(richDocument, &QTextEdit::currentCharFormatChanged, this, [this] { MontreAttributs(); });
    connect(richDocument, &QTextEdit::cursorPositionChanged, this, [this] { MontreAttributs(); });
    connect(btnUndo, &QToolButton::clicked, richDocument, &QTextEdit::undo);
    connect(btnCut, &QToolButton::clicked, richDocument, &QTextEdit::cut);
    connect(btnCopy, &QToolButton::clicked, richDocument, &QTextEdit::copy);
    connect(btnPaste, &QToolButton::clicked, richDocument, &QTextEdit::paste);

    connect(cmbFontName, &QComboBox::currentTextChanged, this, [this](const QString &nom) {
        if (m_majBarre || nom.isEmpty())
            return;
        // One property on an otherwise empty format, so that the merge leaves size and style
        // alone.
        QTextCharFormat f;
        f.setFontFamilies({nom});
        AppliqueFormat(f);
    });
    // A style control writes its format unless the tool bar is being set
    // from the selection.
    const auto style = [this](auto remplit) {
        // Turns a filler, which sets one property, into a slot. The slot's argument type is left
        // open so the same code serves the size box's int and the buttons' bool.
        return [this, remplit](auto valeur) {
            if (m_majBarre)
                return;
            QTextCharFormat f;
            remplit(f, valeur);
            AppliqueFormat(f);
        };
    };
    connect(edFontSize, &QSpinBox::valueChanged, this,
            style([](QTextCharFormat &f, int taille) { f.setFontPointSize(taille); }));
    connect(btnBold, &QToolButton::toggled, this,
            style([](QTextCharFormat &f, bool oui) { f.setFontWeight(oui ? QFont::Bold : QFont::Normal); }));
    connect(btnItalic, &QToolButton::toggled, this, style([](QTextCharFormat &f, bool oui) { f.setFontItalic(oui); }));
    connect(btnUnderline, &QToolButton::toggled, this,
            style([](QTextCharFormat &f, bool oui) { f.setFontUnderline(oui); }));
    const QList<QPair<QToolButton *, Qt::Alignment>> alignes = {
        {btnAlignLeft, Qt::AlignLeft}, {btnAlignCenter, Qt::AlignHCenter}, {btnAlignRight, Qt::AlignRight}};
    // `clicked` is not emitted by setChecked, so updating the buttons in MontreAttributs does not
    // realign the text.
    for (const auto &[bouton, alignement] : alignes)
        connect(bouton, &QToolButton::clicked, this, [this, a = alignement] {
            if (!m_majBarre)
                richDocument->setAlignment(a);
        });

    auto *l = new QVBoxLayout(page);
    l->addLayout(barre);
    l->addWidget(richDocument, 1);
    return page;
}

QWidget *TFrmAssistantEnvoiMail::CreePageEleves()
{
    auto *page = new QWidget;
    tvEleve2 = new QTreeWidget(page);
    tvEleve2->setObjectName(QStringLiteral("tvEleve2"));
    // Destinataires reads the addresses from columns 2 and 3 of this tree by number: moving a
    // column means changing it there and in BuildStudentTree too.
    tvEleve2->setColumnCount(4);
    tvEleve2->setHeaderLabels({QStringLiteral("Nom Prénom"), QStringLiteral("Classe"),
                               QStringLiteral("Adresse email 1"), QStringLiteral("Adresse email 2")});
    tvEleve2->setColumnWidth(0, 220);
    tvEleve2->setColumnWidth(1, 110);
    tvEleve2->setColumnWidth(2, 190);
    // Also emitted for changes made by code, hence the signal blockers wherever this class checks
    // many boxes.
    connect(tvEleve2, &QTreeWidget::itemChanged, this,
            [this](QTreeWidgetItem *item, int column) { ArbreCoche(item, column); });

    SpeedButton2 = MailOutil(page, "SpeedButton2", QStringLiteral("Tous sélectionner"), QString());
    SpeedButton1 = MailOutil(page, "SpeedButton1", QStringLiteral("Ne rien sélectionner"), QString());
    btnEleve = MailOutil(page, "btnEleve", QStringLiteral("Afficher les élèves sans les classes"), QString(), true);
    connect(SpeedButton2, &QToolButton::clicked, this, [this] { CocheTout(true); });
    connect(SpeedButton1, &QToolButton::clicked, this, [this] { CocheTout(false); });
    lblNbEleves = new QLabel(page);
    lblNbEleves->setObjectName(QStringLiteral("lblNbEleves"));

    auto *boutons = new QHBoxLayout;
    boutons->addWidget(SpeedButton2);
    boutons->addWidget(SpeedButton1);
    boutons->addWidget(btnEleve);
    boutons->addStretch();
    boutons->addWidget(new QLabel(QStringLiteral("Nombre d'élèves concernés :"), page));
    boutons->addWidget(lblNbEleves);
    auto *l = new QVBoxLayout(page);
    l->addWidget(tvEleve2, 1);
    l->addLayout(boutons);
    return page;
}

QWidget *TFrmAssistantEnvoiMail::CreePagePieceJointe()
{
    auto *page = new QWidget;
    auto *l = new QVBoxLayout(page);
    l->addWidget(new QLabel(
        QStringLiteral("Vous pouvez joindre un document à votre courriel en cliquant sur le bouton ci-dessous :"), page));
    btnAjoutPieceJointe = new QPushButton(QStringLiteral("Ajouter un document"), page);
    btnAjoutPieceJointe->setObjectName(QStringLiteral("btnAjoutPieceJointe"));
    btnSupprimePieceJointe = new QPushButton(QStringLiteral("Supprimer le document :"), page);
    btnSupprimePieceJointe->setObjectName(QStringLiteral("btnSupprimePieceJointe"));
    btnSupprimePieceJointe->hide();
    // This label is the only place where the attachment's path is kept; empty, the mail goes
    // without one. One of the two buttons is shown at a time to match it.
    lblPieceJointe = new QLabel(page);
    lblPieceJointe->setObjectName(QStringLiteral("lblPieceJointe"));
    connect(btnAjoutPieceJointe, &QPushButton::clicked, this, [this] { ChoisitPieceJointe(); });
    connect(btnSupprimePieceJointe, &QPushButton::clicked, this, [this] { SupprimePieceJointe(); });
    auto *ligne = new QHBoxLayout;
    ligne->addWidget(btnAjoutPieceJointe);
    ligne->addWidget(btnSupprimePieceJointe);
    ligne->addWidget(lblPieceJointe, 1);
    l->addLayout(ligne);
    l->addStretch();
    return page;
}

QWidget *TFrmAssistantEnvoiMail::CreePageSuivi()
{
    auto *page = new QWidget;
    auto *l = new QVBoxLayout(page);
    l->addWidget(new QLabel(
        QStringLiteral("Souhaitez-vous garder une trace de cet envoi dans le suivi scolaire de l'élève ?"), page));
    // Neither answer is checked at the start, so that Suivant can insist on a choice. Radio
    // buttons with the same parent exclude each other without a group.
    rbOui = new QRadioButton(QStringLiteral("Oui, je souhaite mémoriser la date de l'envoi."), page);
    rbOui->setObjectName(QStringLiteral("rbOui"));
    rbNon = new QRadioButton(QStringLiteral("Non, un suivi n'est pas nécessaire."), page);
    rbNon->setObjectName(QStringLiteral("rbNon"));
    l->addWidget(rbOui);
    l->addWidget(rbNon);
    l->addStretch();
    return page;
}

QWidget *TFrmAssistantEnvoiMail::CreePageFin()
{
    auto *page = new QWidget;
    lblStatutEnvoi = new QLabel(page);
    lblStatutEnvoi->setObjectName(QStringLiteral("lblStatutEnvoi"));
    lblAppuyer = new QLabel(QStringLiteral("Appuyer sur le bouton terminer afin d'envoyer votre courriel ou sur "
                                           "annuler pour abandonner l'opération."),
                            page);
    lblAppuyer->setObjectName(QStringLiteral("lblAppuyer"));
    lblAppuyer->setWordWrap(true);
    // One row for each checked pupil. Column 2 stays blank until Refuse writes the reasons there,
    // and the header stays hidden until FinAvecErreurs shows it.
    ListView1 = new QTreeWidget(page);
    ListView1->setObjectName(QStringLiteral("ListView1"));
    ListView1->setRootIsDecorated(false);
    ListView1->setColumnCount(3);
    ListView1->setHeaderLabels({QStringLiteral("Nom"), QStringLiteral("Classe"), QStringLiteral("Information")});
    ListView1->setColumnWidth(0, 165);
    ListView1->setColumnWidth(1, 120);
    ListView1->setColumnWidth(2, 190);
    ListView1->header()->setVisible(false);

    pnlProgression = MailProgressPanel(page, pbEnvoi, lblPourcentage);

    PanErreur = new QFrame(page);
    PanErreur->setObjectName(QStringLiteral("PanErreur"));
    PanErreur->setFrameShape(QFrame::StyledPanel);
    auto *erreur = new QVBoxLayout(PanErreur);
    auto *texte1 = new QLabel(
        QStringLiteral("Des erreurs se sont produites durant le traitement de certains messages."), PanErreur);
    QPalette rouge = texte1->palette();
    rouge.setColor(QPalette::WindowText, QColor(0xB0, 0x00, 0x00));
    texte1->setPalette(rouge);
    erreur->addWidget(texte1);
    erreur->addWidget(new QLabel(QStringLiteral("Appuyez sur le bouton Réessayer afin de tenter un nouvel envoi pour "
                                                "les courriels en échec."),
                                 PanErreur));
    // The target only makes the text a link: the label does not open it but emits linkActivated,
    // which prints the report.
    fpurlImpression = new QLabel(QStringLiteral("<a href=\"#\">Imprimer le rapport des erreurs</a>"), PanErreur);
    fpurlImpression->setObjectName(QStringLiteral("fpurlImpression"));
    connect(fpurlImpression, &QLabel::linkActivated, this, [this] { PrintErrorReport(); });
    erreur->addWidget(fpurlImpression);

    auto *l = new QVBoxLayout(page);
    l->addWidget(lblStatutEnvoi);
    l->addWidget(ListView1, 1);
    l->addWidget(lblAppuyer);
    l->addWidget(pnlProgression);
    l->addWidget(PanErreur);
    // Both panels wait hidden: SendMails shows the progress, FinAvecErreurs the errors.
    pnlProgression->hide();
    PanErreur->hide();
    return page;
}

// To be called before the window is shown, because showEvent builds the pupil tree from it. The
// pointer is not owned, and customEvent replaces it when the year changes.
void TFrmAssistantEnvoiMail::SetEcole(TEcole *ecole)
{
    m_ecole = ecole;
}

void TFrmAssistantEnvoiMail::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Spontaneous events come from the window system, as when a minimised window is restored;
    // starting afresh then would lose the user's checks.
    if (event->spontaneous())
        return;
    // FormShow: a fresh start on the subject page.
    m_erreurs = false;
    edFontSize->setValue(10);
    {
        // Refilling the box changes its current text several times; blocked, none of these changes
        // reaches the text as a font.
        const QSignalBlocker bloque(cmbFontName);
        QStringList familles = QFontDatabase::families();
        // The families' machines read the mail: Tahoma is offered even where
        // this computer lacks it (Qt then shows a substitute).
        if (!familles.contains(QStringLiteral("Tahoma")))
            familles << QStringLiteral("Tahoma");
        familles.sort(Qt::CaseInsensitive);
        cmbFontName->clear();
        cmbFontName->addItems(familles);
    }
    // The new tree has no box checked and marks the end page's list for refilling.
    BuildStudentTree();
    richDocument->SetInsets(56, 22, 56);
    AllerA(PageSujet);
}

// Shows a page without checking the one being left, which is Suivant's part. The two hooks at the
// end run on each entry, going backwards too.
void TFrmAssistantEnvoiMail::AllerA(int page)
{
    pages->setCurrentIndex(page);
    lblTitre->setText(MailTitresPages()[page].titre);
    lblSousTitre->setText(MailTitresPages()[page].sousTitre);
    // Hidden when empty, so that the label leaves no gap under the title.
    lblSousTitre->setVisible(!MailTitresPages()[page].sousTitre.isEmpty());
    btnPrecedent->setEnabled(page > PageSujet);
    btnSuivant->setVisible(page != PageFin);
    btnTerminer->setVisible(page == PageFin);
    if (page == PageContenu)
        EntreePageContenu();
    else if (page == PageFin)
        PrepareEndPage();
}

int TFrmAssistantEnvoiMail::PageIndex() const
{
    return pages->currentIndex();
}

// Returns false, with a warning where one is due, when the wizard stays on its page. The
// attachment page has no case of its own: joining a file is optional, so it goes straight on.
bool TFrmAssistantEnvoiMail::Suivant()
{
    switch (PageIndex()) {
    case PageSujet:
        if (!CheckRequiredControls(pages->widget(PageSujet)))
            return false;
        break;
    case PageContenu:
        // Trimmed, so a body of blanks and empty lines counts as empty.
        if (richDocument->toPlainText().trimmed().isEmpty()) {
            ShowWarning(QStringLiteral("Veuillez rédiger un contenu pour votre courriel."));
            return false;
        }
        break;
    case PageEleves:
        if (NombreElevesCoches() == 0) {
            ShowWarning(QStringLiteral("Veuillez sélectionner les élèves concernés."));
            return false;
        }
        break;
    case PageSuivi:
        if (!rbOui->isChecked() && !rbNon->isChecked()) {
            ShowWarning(QStringLiteral("Veuillez opter pour un choix."));
            return false;
        }
        break;
    // The end page has no successor; going on would index past the last title.
    case PageFin:
        return false;
    default:
        break;
    }
    AllerA(PageIndex() + 1);
    return true;
}

void TFrmAssistantEnvoiMail::Precedent()
{
    // The button's state is tested as well because FinAvecErreurs disables it, and this method can
    // be reached without a click.
    if (PageIndex() > PageSujet && btnPrecedent->isEnabled())
        AllerA(PageIndex() - 1);
}

void TFrmAssistantEnvoiMail::EntreePageContenu()
{
    MontreAttributs();
    // When this changes the box's text, its handler applies the font. When the box already shows
    // Tahoma no signal comes, so the lines below apply it in any case.
    cmbFontName->setCurrentText(QStringLiteral("Tahoma"));
    QTextCharFormat f;
    f.setFontFamilies({QStringLiteral("Tahoma")});
    AppliqueFormat(f);
    richDocument->setFocus();
}

// Merges, so only the properties present in `format` change. The selected text takes them if there
// is any, and so does whatever is typed next.
void TFrmAssistantEnvoiMail::AppliqueFormat(const QTextCharFormat &format)
{
    QTextCursor c = richDocument->textCursor();
    if (c.hasSelection())
        c.mergeCharFormat(format);
    richDocument->mergeCurrentCharFormat(format);
}

void TFrmAssistantEnvoiMail::MontreAttributs()
{
    // The controls show the selection; their change handlers must not write
    // it back (a mixed selection would take one run's format).
    m_majBarre = true;
    const QTextCharFormat f = richDocument->currentCharFormat();
    btnBold->setChecked(f.fontWeight() >= QFont::Bold);
    btnItalic->setChecked(f.fontItalic());
    btnUnderline->setChecked(f.fontUnderline());
    // A format without a size of its own gives 0; the document's default then counts, set to 10 in
    // CreePageContenu.
    const double taille = f.fontPointSize() > 0 ? f.fontPointSize() : richDocument->document()->defaultFont().pointSizeF();
    // The box holds whole points, so 10.5 shows as 11, kept within its range of 1 to 96.
    edFontSize->setValue(qRound(taille));
    const QStringList familles = f.fontFamilies().toStringList();
    // The box is not editable: a family missing from its list leaves it on the previous entry.
    cmbFontName->setCurrentText(familles.isEmpty() ? richDocument->document()->defaultFont().family() : familles.first());
    const Qt::Alignment a = richDocument->alignment();
    // In an exclusive group the button that is down ignores setChecked(false); it comes up when
    // another one is checked. As exactly one of these three calls passes true, the order does not
    // matter. Justified text counts as left.
    btnAlignCenter->setChecked(a & Qt::AlignHCenter);
    btnAlignRight->setChecked(a & Qt::AlignRight);
    btnAlignLeft->setChecked(!(a & (Qt::AlignHCenter | Qt::AlignRight)));
    m_majBarre = false;
}

// ---- Pupils

void TFrmAssistantEnvoiMail::BuildStudentTree()
{
    // Filling the tree must not call ArbreCoche; the count is brought up to date once, at the end.
    const QSignalBlocker bloque(tvEleve2);
    tvEleve2->clear();
    // The rows are all new and unchecked, so the end page's list no longer matches them.
    m_listeAReconstruire = true;
    if (m_ecole) {
        for (int i = 0; i < m_ecole->NbClasses(); ++i) {
            TClasse *classe = m_ecole->GetClasse(i);
            auto *ligneClasse = new QTreeWidgetItem(QStringList{classe->GetLibelle()});
            ligneClasse->setFlags(ligneClasse->flags() | Qt::ItemIsUserCheckable);
            ligneClasse->setCheckState(0, Qt::Unchecked);
            SetItemObject(ligneClasse, classe);
            for (int j = 0; j < classe->NbEleves(); ++j) {
                TEleve *eleve = classe->GetEleve(j);
                // Skips pupils who have left as well as empty places in the class.
                if (!eleve || eleve->FlgSortie)
                    continue;
                const QString mail1 = eleve->GetMail().trimmed();
                const tAdresseEleve adresse = eleve->GetAdresse();
                // The second address counts only when its flag is 1; otherwise it is treated as
                // missing, even if one is stored.
                const QString mail2 = adresse.FLG_RESPONSABLE2_MAIL == 1 ? adresse.RESPONSABLE2_MAIL.trimmed() : QString();
                // The year's pupils with mail (TEcole::GetElevesAvecMail) are
                // exactly those with one of these two addresses.
                if (mail1.isEmpty() && mail2.isEmpty())
                    continue;
                auto *ligne = new QTreeWidgetItem(ligneClasse, {eleve->GetNomPrenom(), classe->GetLibelle(), mail1, mail2});
                ligne->setFlags(ligne->flags() | Qt::ItemIsUserCheckable);
                ligne->setCheckState(0, Qt::Unchecked);
                // The row carries the pupil's pointer, by which the tree, the end page's list and
                // the sending find the same pupil. It is valid as long as the year is loaded.
                SetItemObject(ligne, eleve);
            }
            // A class joins the tree once it has a pupil with an address. Otherwise the row has no
            // owner yet and must be deleted here.
            if (ligneClasse->childCount() > 0)
                tvEleve2->addTopLevelItem(ligneClasse);
            else
                delete ligneClasse;
        }
    }
    tvEleve2->headerItem()->setText(1, QStringLiteral("Nombre d'élève"));
    Recompte();
}

void TFrmAssistantEnvoiMail::ArbreCoche(QTreeWidgetItem *item, int column)
{
    // The boxes are in column 0, so other changes are of no interest; m_cochage turns away the
    // calls that checking the children could cause.
    if (column != 0 || m_cochage)
        return;
    // A class's box passes its state down to its pupils unless btnEleve is down. Nothing goes the
    // other way: checking a pupil leaves the class's box as it is, which is harmless to the count,
    // made on pupils alone.
    if (!item->parent() && !btnEleve->isChecked()) {
        m_cochage = true;
        const QSignalBlocker bloque(tvEleve2);
        for (int i = 0; i < item->childCount(); ++i)
            item->child(i)->setCheckState(0, item->checkState(0));
        m_cochage = false;
    }
    m_listeAReconstruire = true;
    Recompte();
}

void TFrmAssistantEnvoiMail::CocheTout(bool coche)
{
    {
        // Blocked for the change of all boxes, so the recount below happens once and not for each
        // row.
        const QSignalBlocker bloque(tvEleve2);
        SetTreeGridChecked(coche, tvEleve2);
    }
    m_listeAReconstruire = true;
    Recompte();
}

// Counts pupils, not addresses and not class rows: a class checked with two pupils under it, both
// checked, gives 2.
int TFrmAssistantEnvoiMail::NombreElevesCoches() const
{
    int n = 0;
    for (int i = 0; i < tvEleve2->topLevelItemCount(); ++i) {
        const QTreeWidgetItem *classe = tvEleve2->topLevelItem(i);
        for (int j = 0; j < classe->childCount(); ++j)
            if (classe->child(j)->checkState(0) == Qt::Checked)
                ++n;
    }
    return n;
}

void TFrmAssistantEnvoiMail::Recompte()
{
    const int n = NombreElevesCoches();
    // French keeps the singular below two: "0 élève", "1 élève", "2 élèves".
    lblNbEleves->setText(QString::number(n) + (n < 2 ? QStringLiteral(" élève") : QStringLiteral(" élèves")));
}

// ---- Attachment

void TFrmAssistantEnvoiMail::ChoisitPieceJointe()
{
    QFileDialog dialogue(this, QStringLiteral("Ajouter un document"));
    dialogue.setFileMode(QFileDialog::ExistingFile);
    dialogue.setOption(QFileDialog::DontUseNativeDialog);
    // Giving up the dialog leaves the attachment as it was.
    if (ShowModal(dialogue) != QDialog::Accepted || dialogue.selectedFiles().isEmpty())
        return;
    JoindreFichier(dialogue.selectedFiles().first());
}

// Returns false with a warning, and changes nothing, when the file is refused. The checks are made
// when the file is chosen and are not repeated by the sending.
bool TFrmAssistantEnvoiMail::JoindreFichier(const QString &chemin)
{
    // "Open elsewhere" here is another program's exclusive lock (an office
    // suite's fcntl lock on the document it edits): the attachment could be
    // read half-written.
    if (IsFileInUse(chemin)) {
        ShowWarning(QStringLiteral("Ce fichier est déjà ouvert dans une autre application.\r\n"
                                   "Veuillez fermer cette application avant de joindre le fichier."));
        return false;
    }
    // Unreadable, every mail of the pass would fail on it.
    if (!QFileInfo(chemin).isReadable()) {
        ShowWarning(QStringLiteral("Le fichier « %1 » ne peut pas être lu.").arg(QDir::toNativeSeparators(chemin)));
        return false;
    }
    // Shown with the system's separators; SendMails turns them back before using the path.
    lblPieceJointe->setText(QDir::toNativeSeparators(QFileInfo(chemin).absoluteFilePath()));
    btnAjoutPieceJointe->hide();
    btnSupprimePieceJointe->show();
    return true;
}

void TFrmAssistantEnvoiMail::SupprimePieceJointe()
{
    lblPieceJointe->clear();
    btnSupprimePieceJointe->hide();
    btnAjoutPieceJointe->show();
}

// ---- End page and sending

void TFrmAssistantEnvoiMail::PrepareEndPage()
{
    // Held disabled while the page is prepared and enabled again by the last line, once the list
    // matches the boxes.
    btnTerminer->setEnabled(false);
    PanErreur->hide();
    pnlProgression->hide();
    lblAppuyer->show();
    lblStatutEnvoi->setText(
        QStringLiteral("Votre courriel est prêt à être envoyé chez les responsables des élèves suivants :"));
    // Refilled only when a box or the tree has changed since the last visit; otherwise the rows
    // stay as they are.
    if (m_listeAReconstruire) {
        ListView1->clear();
        for (int i = 0; i < tvEleve2->topLevelItemCount(); ++i) {
            const QTreeWidgetItem *classe = tvEleve2->topLevelItem(i);
            for (int j = 0; j < classe->childCount(); ++j) {
                const QTreeWidgetItem *ligne = classe->child(j);
                if (ligne->checkState(0) != Qt::Checked)
                    continue;
                // ItemObject gives a const pointer without a type. Pupil rows get a TEleve in
                // BuildStudentTree, so the cast holds for children, but not for class rows.
                auto *eleve = static_cast<TEleve *>(const_cast<void *>(ItemObject(ligne)));
                auto *row = new QTreeWidgetItem(ListView1, {eleve->GetNomPrenom(), ligne->text(1), QString()});
                SetItemObject(row, eleve);
            }
        }
        m_listeAReconstruire = false;
    }
    btnTerminer->setEnabled(true);
}

// One entry for each address of a checked pupil: three pupils, one of them with two addresses,
// give four. Equal addresses are not merged, so two pupils sharing one give two entries.
QList<TFrmAssistantEnvoiMail::Destinataire> TFrmAssistantEnvoiMail::Destinataires() const
{
    QList<Destinataire> liste;
    for (int i = 0; i < tvEleve2->topLevelItemCount(); ++i) {
        const QTreeWidgetItem *classe = tvEleve2->topLevelItem(i);
        for (int j = 0; j < classe->childCount(); ++j) {
            const QTreeWidgetItem *ligne = classe->child(j);
            if (ligne->checkState(0) != Qt::Checked)
                continue;
            auto *eleve = static_cast<TEleve *>(const_cast<void *>(ItemObject(ligne)));
            for (int colonne : {2, 3}) {
                const QString adresse = ligne->text(colonne).trimmed();
                if (!adresse.isEmpty())
                    liste.append({adresse, eleve});
            }
        }
    }
    return liste;
}

// Finds the row by the pupil's pointer, not by name, so namesakes stay apart. Null when the pupil
// is not listed, which the callers test.
QTreeWidgetItem *TFrmAssistantEnvoiMail::LigneListe(const TEleve *eleve) const
{
    for (int i = 0; i < ListView1->topLevelItemCount(); ++i)
        if (ItemObject(ListView1->topLevelItem(i)) == eleve)
            return ListView1->topLevelItem(i);
    return nullptr;
}

void TFrmAssistantEnvoiMail::Envoye(const Destinataire &d, const QString &sujet)
{
    // Runs for each accepted address: a pupil reached at two addresses gets two records.
    if (rbOui->isChecked())
        d.eleve->AjouteDocumentStatut(sujet, tcCourriel, 0, 0, Clock::Now());
    if (QTreeWidgetItem *row = LigneListe(d.eleve)) {
        // A refusal of the pupil's other address stays: "Réessayer" must
        // reach that pupil again.
        if (MailRowState(row) != kMailRefuse)
            SetMailRowState(row, kMailEnvoye);
        ListView1->scrollToItem(row);
    }
}

void TFrmAssistantEnvoiMail::Refuse(const Destinataire &d, const QString &erreur)
{
    // Stays set until the next pass or Annuler; meanwhile it keeps the window from closing.
    m_erreurs = true;
    if (QTreeWidgetItem *row = LigneListe(d.eleve)) {
        const QString avant = row->text(2);
        // A pupil can be refused at both addresses; the second reason is added after the first, as
        // in "A / B".
        row->setText(2, avant.isEmpty() ? erreur : avant + QStringLiteral(" / ") + erreur);
        SetMailRowState(row, kMailRefuse);
        ListView1->scrollToItem(row);
    }
}

void TFrmAssistantEnvoiMail::Progression(int faits, int total)
{
    // Whole-number division rounds down, so 2 of 3 shows 66 and 100 appears only when all are
    // done. A total of 0 counts as finished.
    const int pourcent = total > 0 ? faits * 100 / total : 100;
    pbEnvoi->setValue(pourcent);
    lblPourcentage->setText(QString::number(pourcent) + QLatin1Char('%'));
}

// Makes one pass, the first or a retry. False means that it could not start for lack of the
// library; true means that it ran, even with refusals, which m_erreurs tells.
bool TFrmAssistantEnvoiMail::SendMails()
{
    const TSmtpParam smtp = MailSmtpSettings();
    PanErreur->hide();
    lblAppuyer->hide();
    pnlProgression->show();
    // One step to do and none done: sets the bar to 0 before the real total is known.
    Progression(0, 1);
    m_erreurs = false;

    QLibrary *library = MailCommLibrary();
    if (!library)
        return false;

    // Converted once for the pass, so each recipient gets the same body.
    const TCorpsMail corps = MailBody(library, WriteRtf(*richDocument->document()), richDocument->toPlainText());
    const QList<Destinataire> destinataires = Destinataires();
    const QString sujet = edLibelle->text();
    const QString nomExpediteur = GlobalParams.EMAIL_SNDR;
    const QString ecole = GlobalParams.EMAIL_RSPN;
    const QString pieceJointe = lblPieceJointe->text().isEmpty() ? QString() : QDir::fromNativeSeparators(lblPieceJointe->text());
    // Each pass starts its rows afresh: a retried pupil shows this pass's errors only.
    for (const Destinataire &d : destinataires)
        if (QTreeWidgetItem *row = LigneListe(d.eleve)) {
            row->setText(2, QString());
            SetMailRowState(row, kMailSansEtat);
        }

    // Sends one mail and returns the error text, empty when it was accepted. The inner function
    // captures by value, so the background call works on its own copies of the texts and settings.
    auto envoie = [&](const QString &to, const QString &bcc) {
        return RunInBackground<QString>(this, std::function<QString()>([=] {
                                            return SendMailViaComm(library, smtp, sujet, nomExpediteur, ecole, to, bcc,
                                                                   corps.texte, corps.html, pieceJointe);
                                        }));
    };

    // Counted in addresses, like the batches and the progress, and not in pupils.
    const int total = int(destinataires.size());
    int faits = 0;
    int debut = 0;
    for (int taille : MailBatchSizes(total)) {
        // The batches follow one another in the list: with 60 addresses they start at 0, 26 and
        // 51.
        const QList<Destinataire> lot = destinataires.mid(debut, taille);
        debut += taille;
        QStringList adresses;
        for (const Destinataire &d : lot)
            adresses << d.adresse;
        // The mail is addressed to the school, with the families as blind copies, so they do not
        // see each other's addresses.
        const QString erreurLot = envoie(ecole, adresses.join(QLatin1Char(',')));
        for (const Destinataire &d : lot) {
            if (erreurLot.isEmpty()) {
                Envoye(d, sujet);
            } else {
                // One refused address refuses the whole batch: each goes alone.
                const QString erreur = envoie(d.adresse, QString());
                if (erreur.isEmpty())
                    Envoye(d, sujet);
                else
                    Refuse(d, erreur);
            }
            // One step for each address, whether accepted or refused, so the bar reaches 100 in
            // both cases.
            Progression(++faits, total);
        }
    }

    // With refusals the page stays open for a retry. Otherwise Terminer closes the window right
    // after this method, hence the short wait.
    if (m_erreurs)
        FinAvecErreurs();
    else
        MailPause(500);
    // Sent after each pass that ran, with or without refusals.
    BroadcastMessagesSent();
    return true;
}

// Turns the end page into a retry page: the rows that were not refused go, and the tree's boxes
// are set to match, since Destinataires reads the tree and not this list.
void TFrmAssistantEnvoiMail::FinAvecErreurs()
{
    PanErreur->show();
    lblStatutEnvoi->setText(
        QStringLiteral("Votre courriel n'a pas été envoyé chez les responsables des élèves suivants :"));
    // Going back would let the user change the choice on which the retry rests.
    btnPrecedent->setEnabled(false);
    btnTerminer->setText(QStringLiteral("Réessayer"));
    ListView1->header()->setVisible(true);
    // From the end, because taking a row out shifts those after it. The taken row belongs to the
    // caller, so it is deleted here.
    for (int i = ListView1->topLevelItemCount() - 1; i >= 0; --i)
        if (MailRowState(ListView1->topLevelItem(i)) != kMailRefuse)
            delete ListView1->takeTopLevelItem(i);
    if (ListView1->topLevelItemCount() > 0)
        ListView1->scrollToItem(ListView1->topLevelItem(0));
    {
        // Blocked so that these changes do not pass through ArbreCoche, which would mark the list
        // for refilling and lose the reasons shown in it.
        const QSignalBlocker bloque(tvEleve2);
        SetTreeGridChecked(false, tvEleve2);
        for (int i = 0; i < ListView1->topLevelItemCount(); ++i)
            if (QTreeWidgetItem *ligne = FindTreeNodeByData(ItemObject(ListView1->topLevelItem(i)), tvEleve2))
                ligne->setCheckState(0, Qt::Checked);
    }
    Recompte();
}

// Serves both the first sending and "Réessayer", which is the same button with another caption.
void TFrmAssistantEnvoiMail::Terminer()
{
    if (PageIndex() != PageFin)
        return;
    if (!SendMails())
        return;
    // The window closes by itself only after a pass without refusals.
    if (!m_erreurs)
        accept();
}

// The way out while refusals are waiting: it clears the flag and calls the base class directly,
// past the guard in the overridden reject.
void TFrmAssistantEnvoiMail::Annuler()
{
    m_erreurs = false;
    QDialog::reject();
}

void TFrmAssistantEnvoiMail::reject()
{
    // Escape or the close box: refused while refused mails wait for "Réessayer".
    if (m_erreurs)
        return;
    QDialog::reject();
}

// The close box arrives here first; ignoring the event is what keeps the window open.
void TFrmAssistantEnvoiMail::closeEvent(QCloseEvent *event)
{
    if (m_erreurs) {
        event->ignore();
        return;
    }
    QDialog::closeEvent(event);
}

void TFrmAssistantEnvoiMail::customEvent(QEvent *event)
{
    if (event->type() == static_cast<QEvent::Type>(MSG_ANNEE_CHANGEE)) {
        // Without a main window there is no new year to take, and the present data is left alone.
        if (TFrmMain *main = TFrmMain::Instance()) {
            // The tree and the list point into the old year, which is freed.
            m_ecole = main->Ecole();
            // Emptied at once: BuildStudentTree only marks this list for refilling at the next
            // entry to the end page, and until then its rows would hold pointers to freed pupils.
            ListView1->clear();
            BuildStudentTree();
        }
        return;
    }
    QDialog::customEvent(event);
}

void TFrmAssistantEnvoiMail::PrintErrorReport()
{
    // A copy with room for the error texts.
    QTreeWidget copie;
    copie.setColumnCount(ListView1->columnCount());
    // A tree widget takes ownership of its header and rows, so clones are handed over and the
    // window's list stays intact.
    copie.setHeaderItem(ListView1->headerItem()->clone());
    for (int i = 0; i < ListView1->columnCount(); ++i)
        copie.setColumnWidth(i, ListView1->columnWidth(i));
    // Wider than the 190 pixels on screen; the extra width also counts when the template chooses
    // between portrait and landscape.
    copie.setColumnWidth(2, 400);
    for (int i = 0; i < ListView1->topLevelItemCount(); ++i)
        copie.addTopLevelItem(ListView1->topLevelItem(i)->clone());
    // Declared after `copie`, so the report is destroyed before the tree from which it was made.
    // Without a school the year is left blank.
    const auto rapport = CreeRapportErreursMail(&copie, m_ecole ? m_ecole->GetLibelleAnneeScolaire() : QString());
    rapport->rapport->ShowReport();
}

// ---- The main window's command

bool OuvreAssistantEnvoiMail(TEcole *ecole, QWidget *parent)
{
    // With no mail server ready the wizard does not open at all, and the result is false.
    if (!ServeurMailPret())
        return false;
    TFrmAssistantEnvoiMail assistant(parent);
    // Set ahead of ShowModal, because showing the window builds the pupil tree. The final true
    // says that the wizard was shown, not that mails were sent.
    assistant.SetEcole(ecole);
    ShowModal(assistant);
    return true;
}

void RegisterEnvoiMailCommand()
{
    TModuleCommand command;
    command.Module = kModuleSignaletique;
    command.ObjectName = QStringLiteral("btnEnvoiMail");
    command.Caption = QStringLiteral("Envoi de courriers électroniques");
    // The school is asked for when the command runs, not when it is registered, so the wizard gets
    // the year open at that moment.
    command.Action = [](TFrmMain &main) { OuvreAssistantEnvoiMail(main.Ecole(), &main); };
    RegisterModuleCommand(std::move(command));
}
