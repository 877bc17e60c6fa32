/*
 * Runs the SMS wizard in its two window forms, which share one base class and differ by a variant
 * record. The user writes the text, picks the current pupil, pupils or classes, then reads a
 * recap; entering the recap page builds m_selection, and the sending loop works from that list
 * alone. The loop picks one gateway for the whole run: ExtraPro and OVH send number by number,
 * while Spryng collects numbers into batches. Failures become lines of an error list shown at the
 * end, and closing the window tells the other windows about the current pupil.
 */
#include "documents/ui/Frm_EnvoiSMS.h"

#include "core/CommLibrary.h"
#include "core/Database.h"
#include "core/GlobalRecords.h"
#include "core/SchoolServices.h"
#include "core/SmsSending.h"
#include "core/base/Clock.h"
#include "core/base/Messages.h"
#include "core/base/NumberRoutines.h"
#include "core/base/ui/ModalRunner.h"
#include "core/ui/BackgroundCall.h"
#include "core/ui/ListRoutines.h"
#include "documents/ui/Frm_RecapitulatifErreur.h"
#include "documents/ui/ReglagesMessagerie.h"
#include "documents/ui/SmsRunEnd.h"
#include "model/school/QUIOCLASSE.h"
#include "model/student/Class_DocumentsEleve.h"
#include "model/student/Class_Eleve.h"
#include "shell/Frm_Main.h"
#include "shell/WindowMessages.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QFrame>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLibrary>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSettings>
#include <QSignalBlocker>
#include <QStackedWidget>
#include <QTextCursor>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

// Empty by default, which means the real calls. A function put here replaces the matching one in
// SpryngLot or SpryngUn for the whole program.
TAppelsSpryng g_smsFamilleSpryng;

// Holds a pupil row's class pointer, so that ticked classes can be matched to their pupils when
// the selection is built.
constexpr int kSmsFamilleRoleClasse = Qt::UserRole + 1;

void SmsFamilleRepeint()
{
    // Lets labels and bars repaint during a long loop. User input is left waiting, otherwise a
    // click could re-enter the wizard in the middle of the loop.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

QString SmsFamilleLibelleClasse(const TEleve *eleve)
{
    // A missing pupil or a pupil without a class gives an empty label, so the error lines can be
    // built in either case.
    return eleve && eleve->Classe ? eleve->Classe->GetLibelle() : QString();
}

// The widths go with the titles by position, and a width of 0 hides the column: {250, 100, 0}
// keeps the pupil's id in the row without showing it.
QTreeWidget *SmsFamilleListe(const QStringList &titres, const QList<int> &largeurs, QWidget *parent)
{
    auto *liste = new QTreeWidget(parent);
    liste->setRootIsDecorated(false);
    liste->setHeaderLabels(titres);
    for (int i = 0; i < largeurs.size(); ++i) {
        liste->setColumnWidth(i, largeurs[i]);
        if (largeurs[i] == 0)
            liste->setColumnHidden(i, true);
    }
    liste->header()->setSectionsClickable(true);
    return liste;
}

// The error recap through the program's modal runner.
void SmsFamilleMontreErreurs(const QString &titre, const QString &description, const QStringList &lignes,
                             QWidget *parent)
{
    TFrmRecapitulatifErreur recap(titre, description, lignes, parent);
    ShowModal(recap);
}

// The row joins the list before its box is set, so the list would emit itemChanged for it;
// AfficheEleve blocks the signals for that reason. The object pointer is what wpFinAssistantShow
// later reads back.
QTreeWidgetItem *SmsFamilleLigne(QTreeWidget *liste, const QStringList &textes, const void *objet)
{
    auto *item = new QTreeWidgetItem(liste, textes);
    item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
    item->setCheckState(0, Qt::Unchecked);
    SetItemObject(item, objet);
    return item;
}

} // namespace

// Both records are static, so the reference stays valid for the program's life. The number in each
// is the longer text limit, 296 or 295 characters, which showEvent applies only when SMS_EXTEND is
// set. Any value other than EnvoiSms2 gets the first window's record.
const TVarianteEnvoiSms &VarianteEnvoiSms(TFenetreSms fenetre)
{
    static const TVarianteEnvoiSms premiere{
        TFenetreSms::EnvoiSms,
        QStringLiteral("Cet assistant vous permet d'envoyer un message SMS à l'intention des responsables "
                       "légaux de vos élèves."),
        296,
        QStringLiteral("Mémoriser la date d'envoi du SMS"),
        false,
        true,
        false,
        false};
    static const TVarianteEnvoiSms seconde{
        TFenetreSms::EnvoiSms2,
        QStringLiteral("      Ce module vous permet d'envoyer des SMS personalisés à destination des "
                       "responsables d'élèves"),
        295,
        QStringLiteral("Mémoriser la date d'envoi du SMS dans le suivi scolaire"),
        true,
        false,
        true,
        true};
    return fenetre == TFenetreSms::EnvoiSms2 ? seconde : premiere;
}

// Replaces both calls at once; giving an empty record brings the real ones back.
void SetAppelsSpryngForTests(TAppelsSpryng appels)
{
    g_smsFamilleSpryng = std::move(appels);
}

// The answer has two uses in SendSpryngBatch: after a success it is stored with each pupil's SMS.
// After a refused batch it is dropped, since the numbers are then tried one by one.
bool SpryngLot(const QString &texte, const QStringList &numeros, QString &reponse)
{
    return g_smsFamilleSpryng.Lot ? g_smsFamilleSpryng.Lot(texte, numeros, reponse)
                                  : SendSms(texte, numeros, reponse);
}

// On failure the answer becomes the reason on the error line, and on success it is stored with the
// SMS.
bool SpryngUn(const QString &texte, const QString &numero, QString &reponse)
{
    return g_smsFamilleSpryng.Un ? g_smsFamilleSpryng.Un(texte, numero, reponse)
                                 : SendSmsTo(texte, numero, reponse);
}

// Checks the two account settings before the library, each with its own message, so nothing is
// loaded for an account that is not filled in.
bool SpryngPret()
{
    if (GlobalParams.SMS_CPTCLI.trimmed().isEmpty()) {
        ShowError(QStringLiteral("Le sous compte client n'est pas défini"));
        return false;
    }
    if (GlobalParams.CleSmsNouveauModule.trimmed().isEmpty()) {
        ShowError(QStringLiteral("La clé API du sous compte client n'est pas définie"));
        return false;
    }
    // A replaced single-number call needs no library, and one that is already loaded is kept.
    if (g_smsFamilleSpryng.Un || GlobalVar.CommLibrary)
        return true;
    // Loaded here, where its box can be shown; it stays for the program's life.
    GlobalVar.CommLibrary = LoadCommLibrary();
    return GlobalVar.CommLibrary != nullptr;
}

// Only tests that a library can be loaded and has both entry points; it keeps nothing open. The
// sending loop asks again before each OVH number.
bool OvhPret()
{
    QLibrary *lib = LoadCommLibrary();
    if (!lib)
        return false;
    // The name of the sending function depends on whether the machine is a Windows server;
    // QuioCommFreeString is required in both cases.
    const bool complete =
        GetProcAddressSafe(GlobalVar.InfoCommunication.IsWindowsServer ? "EnvoiSmsOVH2" : "EnvoiSmsOVH",
                           lib) &&
        GetProcAddressSafe("QuioCommFreeString", lib);
    // Released before any warning is shown, so the library is not held while the box is open.
    UnloadCommLibrary(lib);
    if (!complete)
        ShowWarning(ObsoleteCommLibraryText());
    return complete;
}

QString CompteOvhEditeur()
{
    // An absent setting gives an empty string.
    return QSettings().value(QStringLiteral("Deploiement/CompteSmsOvh")).toString().trimmed();
}

// Puts the message between quotes, then one name a line. Exactly one name takes the singular
// heading; none or several take the plural.
QString TexteRecapSms(const QString &message, const QStringList &noms)
{
    QStringList lignes{QStringLiteral("Vous avez choisi d'envoyer le message suivant:"),
                       QString(),
                       QLatin1Char('"') + message + QLatin1Char('"'),
                       QString(),
                       noms.size() == 1 ? QStringLiteral("Au responsable de l'élève suivant :")
                                        : QStringLiteral("Aux responsables des élèves suivants :"),
                       QString()};
    lignes += noms;
    return lignes.join(QLatin1Char('\n'));
}

// ---------------------------------------------------------------- the window

TFrmEnvoiSMSBase::TFrmEnvoiSMSBase(TFenetreSms fenetre, QWidget *parent)
    : QDialog(parent), m_variante(VarianteEnvoiSms(fenetre))
{
    // Builds the three pages first and connects the signals last, so that setting the initial
    // values sets off no handler on a half-built window.
    setWindowTitle(QStringLiteral("Envoi de SMS"));
    auto *racine = new QVBoxLayout(this);
    lblTitre = new QLabel(QStringLiteral("Assistant d'envoi de SMS"), this);
    QFont gras = lblTitre->font();
    gras.setBold(true);
    lblTitre->setFont(gras);
    lblSousTitre = new QLabel(this);
    lblSousTitre->setWordWrap(true);
    racine->addWidget(lblTitre);
    racine->addWidget(lblSousTitre);
    Pages = new QStackedWidget(this);
    racine->addWidget(Pages, 1);

    // wpMessage
    wpMessage = new QWidget(Pages);
    wpMessage->setObjectName(QStringLiteral("wpMessage"));
    auto *lm = new QVBoxLayout(wpMessage);
    Memo1 = new QPlainTextEdit(wpMessage);
    Memo1->setObjectName(QStringLiteral("Memo1"));
    lblMaxCaractere = new QLabel(wpMessage);
    lblMaxCaractere->setObjectName(QStringLiteral("lblMaxCaractere"));
    lblNombreCaractere = new QLabel(wpMessage);
    lblNombreCaractere->setObjectName(QStringLiteral("lblNombreCaractere"));
    lbl2SMS = new QLabel(QStringLiteral("2 SMS comptabilisés"), wpMessage);
    lbl2SMS->setObjectName(QStringLiteral("lbl2SMS"));
    lbl2SMS->setStyleSheet(QStringLiteral("color: red"));
    lbl2SMS->setVisible(false);
    PanProgressionEleve = new QFrame(wpMessage);
    PanProgressionEleve->setObjectName(QStringLiteral("PanProgressionEleve"));
    auto *lpe = new QHBoxLayout(PanProgressionEleve);
    lpe->addWidget(new QLabel(QStringLiteral("Recherche des élèves : "), PanProgressionEleve));
    ProgressBar1 = new QProgressBar(PanProgressionEleve);
    ProgressBar1->setObjectName(QStringLiteral("ProgressBar1"));
    lpe->addWidget(ProgressBar1, 1);
    PanProgressionEleve->setVisible(false);
    lm->addWidget(Memo1, 1);
    auto *compte = new QHBoxLayout;
    compte->addWidget(lblMaxCaractere);
    compte->addWidget(lblNombreCaractere);
    compte->addStretch(1);
    compte->addWidget(lbl2SMS);
    lm->addLayout(compte);
    lm->addWidget(PanProgressionEleve);
    Pages->addWidget(wpMessage);

    // wpSelectionEleve
    wpSelectionEleve = new QWidget(Pages);
    wpSelectionEleve->setObjectName(QStringLiteral("wpSelectionEleve"));
    auto *ls = new QVBoxLayout(wpSelectionEleve);
    rbEleve = new QRadioButton(QStringLiteral("L'élève actuellement sélectionné:"), wpSelectionEleve);
    rbEleve->setObjectName(QStringLiteral("rbEleve"));
    lblEleve = new QLabel(wpSelectionEleve);
    lblEleve->setObjectName(QStringLiteral("lblEleve"));
    rbListeEleve = new QRadioButton(QStringLiteral("les élèves suivants:"), wpSelectionEleve);
    rbListeEleve->setObjectName(QStringLiteral("rbListeEleve"));
    rbListeClasse = new QRadioButton(QStringLiteral("les classes suivantes:"), wpSelectionEleve);
    rbListeClasse->setObjectName(QStringLiteral("rbListeClasse"));
    // Init may move this choice to the pupil list when the current pupil cannot be reached by SMS.
    rbEleve->setChecked(true);
    LstEleve = SmsFamilleListe(
        {QStringLiteral("Nom de l'élève"), QStringLiteral("Classe"), QStringLiteral("eleveid")},
        {250, 100, 0}, wpSelectionEleve);
    LstEleve->setObjectName(QStringLiteral("LstEleve"));
    lstClasse = SmsFamilleListe({QStringLiteral("Classe"), QStringLiteral("Implantation")}, {100, 107},
                                wpSelectionEleve);
    lstClasse->setObjectName(QStringLiteral("lstClasse"));
    btnSelectAll = new QPushButton(QStringLiteral("Tout sélectionner"), wpSelectionEleve);
    btnSelectAll->setObjectName(QStringLiteral("btnSelectAll"));
    btnSelectNone = new QPushButton(QStringLiteral("Ne rien sélectionner"), wpSelectionEleve);
    btnSelectNone->setObjectName(QStringLiteral("btnSelectNone"));
    auto *ligneEleve = new QHBoxLayout;
    ligneEleve->addWidget(rbEleve);
    ligneEleve->addWidget(lblEleve, 1);
    ls->addLayout(ligneEleve);
    auto *choix = new QHBoxLayout;
    choix->addWidget(rbListeEleve);
    choix->addWidget(rbListeClasse);
    choix->addStretch(1);
    ls->addLayout(choix);
    ls->addWidget(LstEleve, 1);
    ls->addWidget(lstClasse, 1);
    auto *boutons = new QHBoxLayout;
    boutons->addWidget(btnSelectAll);
    boutons->addWidget(btnSelectNone);
    boutons->addStretch(1);
    ls->addLayout(boutons);
    Pages->addWidget(wpSelectionEleve);

    // wpFinAssistant
    wpFinAssistant = new QWidget(Pages);
    wpFinAssistant->setObjectName(QStringLiteral("wpFinAssistant"));
    auto *lf = new QVBoxLayout(wpFinAssistant);
    Label3 =
        new QLabel(QStringLiteral("Appuyez sur le bouton envoyer pour démarrer l'envoi du message ou annuler "
                                  "pour quitter sans envoyer."),
                   wpFinAssistant);
    Label3->setObjectName(QStringLiteral("Label3"));
    Label3->setWordWrap(true);
    memRecap = new QPlainTextEdit(wpFinAssistant);
    memRecap->setObjectName(QStringLiteral("memRecap"));
    memRecap->setReadOnly(true);
    // The variant decides the wording, whether the box starts ticked and whether the user may
    // change it. The box is read when sending starts.
    cbMemorise = new QCheckBox(m_variante.LibelleMemorise, wpFinAssistant);
    cbMemorise->setObjectName(QStringLiteral("cbMemorise"));
    cbMemorise->setChecked(m_variante.MemoriseCoche);
    cbMemorise->setEnabled(m_variante.MemoriseModifiable);
    PanProgressionEnvoi = new QFrame(wpFinAssistant);
    PanProgressionEnvoi->setObjectName(QStringLiteral("PanProgressionEnvoi"));
    auto *lpv = new QHBoxLayout(PanProgressionEnvoi);
    lpv->addWidget(new QLabel(QStringLiteral("Progression de l'envoi:"), PanProgressionEnvoi));
    progressFrais = new QProgressBar(PanProgressionEnvoi);
    progressFrais->setObjectName(QStringLiteral("progressFrais"));
    progressFrais->setRange(0, 100);
    progressFrais->setTextVisible(false);
    lblProgressionPourcent = new QLabel(PanProgressionEnvoi);
    lblProgressionPourcent->setObjectName(QStringLiteral("lblProgressionPourcent"));
    lpv->addWidget(progressFrais, 1);
    lpv->addWidget(lblProgressionPourcent);
    PanProgressionEnvoi->setVisible(false);
    lf->addWidget(Label3);
    lf->addWidget(memRecap, 1);
    lf->addWidget(cbMemorise);
    lf->addWidget(PanProgressionEnvoi);
    Pages->addWidget(wpFinAssistant);

    auto *bas = new QHBoxLayout;
    btnPrecedent = new QPushButton(QStringLiteral("< Précédent"), this);
    btnSuivant = new QPushButton(QStringLiteral("Suivant >"), this);
    btnAnnuler = new QPushButton(QStringLiteral("Annuler"), this);
    btnEnvoyer = new QPushButton(QStringLiteral("Envoyer"), this);
    btnPrecedent->setObjectName(QStringLiteral("btnPrecedent"));
    btnSuivant->setObjectName(QStringLiteral("btnSuivant"));
    btnAnnuler->setObjectName(QStringLiteral("btnAnnuler"));
    btnEnvoyer->setObjectName(QStringLiteral("btnEnvoyer"));
    // Keeps Enter from triggering a button, above all "Envoyer".
    for (QPushButton *b : {btnPrecedent, btnSuivant, btnAnnuler, btnEnvoyer})
        b->setAutoDefault(false);
    bas->addStretch(1);
    bas->addWidget(btnPrecedent);
    bas->addWidget(btnSuivant);
    bas->addWidget(btnEnvoyer);
    bas->addWidget(btnAnnuler);
    racine->addLayout(bas);

    connect(Memo1, &QPlainTextEdit::textChanged, this, [this] { Memo1Change(); });
    // A change of choice toggles two buttons, one off and one on. Reacting to the one turned on
    // runs the update once.
    for (QRadioButton *rb : {rbEleve, rbListeEleve, rbListeClasse})
        connect(rb, &QRadioButton::toggled, this, [this](bool on) {
            if (on)
                ChoixDestinataires();
        });
    connect(LstEleve, &QTreeWidget::itemChanged, this, [this] { ListeChange(); });
    connect(lstClasse, &QTreeWidget::itemChanged, this, [this] { ListeChange(); });
    // A click on the second title sorts by class; the other visible title sorts by name.
    connect(LstEleve->header(), &QHeaderView::sectionClicked, this, [this](int colonne) {
        CustomSortItems(LstEleve, colonne == 1 ? CompareSubItem1 : CompareCaption, 0);
    });
    connect(lstClasse->header(), &QHeaderView::sectionClicked, this, [this](int colonne) {
        CustomSortItems(lstClasse, colonne == 1 ? CompareSubItem1 : CompareCaption, 0);
    });
    connect(btnSelectAll, &QPushButton::clicked, this, [this] { CocheListeVisible(true); });
    connect(btnSelectNone, &QPushButton::clicked, this, [this] { CocheListeVisible(false); });
    connect(btnSuivant, &QPushButton::clicked, this, [this] { Suivant(); });
    connect(btnPrecedent, &QPushButton::clicked, this, [this] { Precedent(); });
    connect(btnEnvoyer, &QPushButton::clicked, this, [this] { wmWizard1Finish(); });
    connect(btnAnnuler, &QPushButton::clicked, this, &QDialog::reject);
    // Brings visibility, page and counters in line with the initial state. The text limit is
    // settled later, at the first showing.
    ChoixDestinataires();
    MontrePage(wpMessage);
    Memo1Change();
}

// The two concrete windows add nothing but their variant and their object name; all behaviour is
// in the base.
TFrmEnvoiSMS::TFrmEnvoiSMS(QWidget *parent) : TFrmEnvoiSMSBase(TFenetreSms::EnvoiSms, parent)
{
    setObjectName(QStringLiteral("FrmEnvoiSMS"));
}

TFrmEnvoiSMS2::TFrmEnvoiSMS2(QWidget *parent) : TFrmEnvoiSMSBase(TFenetreSms::EnvoiSms2, parent)
{
    setObjectName(QStringLiteral("FrmEnvoiSMS2"));
}

// The one test for "can be sent to", used both for the current pupil and for the lists. A null
// pupil or one with FlgSortie set is out. Otherwise a first number is enough, and a second one
// counts only in the variant with AvecResponsable2.
bool TFrmEnvoiSMSBase::EleveListe(TEleve *eleve) const
{
    if (!eleve || eleve->FlgSortie)
        return false;
    if (!eleve->GetAdresse().TEL_SMS.trimmed().isEmpty())
        return true;
    return m_variante.AvecResponsable2 && !eleve->GetTelSmsResponsable2().isEmpty();
}

// To be called before the window is shown, because one variant fills its lists from the school at
// the first showing. School and pupil must outlive the window: the rows point to pupils and
// classes, and done still sends the pupil's address.
void TFrmEnvoiSMSBase::Init(TEcole *ecole, TEleve *eleve)
{
    m_ecole = ecole;
    m_eleve = eleve;
    const bool offert = EleveListe(eleve);
    // When the current pupil cannot be reached, the choice is disabled and its label emptied, and
    // the pupil list is chosen instead.
    rbEleve->setEnabled(offert);
    lblEleve->setText(offert ? eleve->GetNomPrenom() : QString());
    if (offert)
        rbEleve->setChecked(true);
    else
        rbListeEleve->setChecked(true);
    // Called explicitly because a radio button that was already checked emits no signal.
    ChoixDestinataires();
}

void TFrmEnvoiSMSBase::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // The setup belongs to the first showing only; a later show event must not send the user back
    // to the first page or rebuild the lists and lose the ticks.
    if (m_montre)
        return;
    m_montre = true;
    // Fixed once for the life of the window, before the counter is refreshed below.
    m_limite = GlobalParams.SMS_EXTEND ? m_variante.LimiteEtendue : kLimiteSms;
    lblMaxCaractere->setText(QStringLiteral("(Maximum %1 caractères.)").arg(m_limite));
    MontrePage(wpMessage);
    Memo1Change();
    // The other variant waits until the user leaves the message page, in wpMessageCanHide.
    if (!m_variante.ListeAuPremierPassage)
        AfficheEleve();
}

// Keeps the text within the limit and the counter up to date. With a limit of 296, a pasted text
// of 300 characters is cut to 296 and the counter shows 0.
void TFrmEnvoiSMSBase::Memo1Change()
{
    QString texte = Memo1->toPlainText();
    if (texte.size() > m_limite) {
        // The memo's length limit: what goes beyond is not typed.
        texte.truncate(m_limite);
        // Without the blocker, putting the shortened text back would call this method again from
        // inside itself. The cursor is then moved to the end because setPlainText puts it at the
        // start.
        const QSignalBlocker bloque(Memo1);
        Memo1->setPlainText(texte);
        Memo1->moveCursor(QTextCursor::End);
    }
    // On the other pages the state of "Suivant" follows other rules. The memo can change there
    // too: wmWizard1Finish rewrites it from the last page.
    if (Pages->currentWidget() == wpMessage)
        btnSuivant->setEnabled(!texte.trimmed().isEmpty());
    lblNombreCaractere->setText(QString::number(m_limite - texte.size()));
    lbl2SMS->setVisible(texte.size() >= kSeuilDeuxSms);
}

// Rebuilds both lists from the school in one pass, which also clears all ticks. Without a school
// they stay empty.
void TFrmEnvoiSMSBase::AfficheEleve()
{
    LstEleve->clear();
    lstClasse->clear();
    if (!m_ecole)
        return;
    const bool progression = m_variante.Fenetre == TFenetreSms::EnvoiSms2;
    // Counts all pupils, listed or not, because the bar advances with each pupil looked at.
    int total = 0;
    for (int c = 0; c < m_ecole->NbClasses(); ++c)
        total += m_ecole->GetClasse(c)->NbEleves();
    if (progression) {
        PanProgressionEleve->setVisible(true);
        ProgressBar1->setRange(0, total);
        ProgressBar1->setValue(0);
        SmsFamilleRepeint();
    }
    int vus = 0;
    // Each new row would otherwise emit itemChanged, and ListeChange would run for every one of
    // them.
    const QSignalBlocker bloqueEleves(LstEleve);
    const QSignalBlocker bloqueClasses(lstClasse);
    for (int c = 0; c < m_ecole->NbClasses(); ++c) {
        TClasse *classe = m_ecole->GetClasse(c);
        bool classeListee = false;
        for (int e = 0; e < classe->NbEleves(); ++e) {
            TEleve *eleve = classe->GetEleve(e);
            ++vus;
            // Repaints at every 50th pupil only: with 120 pupils the bar moves at 50 and 100, and
            // the line after the loop takes it to 120.
            if (progression && vus % 50 == 0) {
                ProgressBar1->setValue(vus);
                SmsFamilleRepeint();
            }
            if (!EleveListe(eleve))
                continue;
            QTreeWidgetItem *ligne = SmsFamilleLigne(
                LstEleve, {eleve->GetNomPrenom(), eleve->CLASSE_CODE, QString::number(eleve->ELEVE_ID)},
                eleve);
            // The class pointer, not its code, ties the pupil to the class row.
            ligne->setData(0, kSmsFamilleRoleClasse, QVariant::fromValue<void *>(classe));
            // The class row is added with its first listed pupil, so a class where nobody can be
            // reached does not appear and none appears twice.
            if (!classeListee) {
                SmsFamilleLigne(lstClasse, {classe->GetLibelle(), classe->CodeImplantation}, classe);
                classeListee = true;
            }
        }
    }
    if (progression) {
        ProgressBar1->setValue(total);
        PanProgressionEleve->setVisible(false);
    }
    m_listesConstruites = true;
}

// Shows only the list that goes with the choice; for the current pupil alone, both lists and the
// two tick buttons disappear. Ticks in a hidden list are kept.
void TFrmEnvoiSMSBase::ChoixDestinataires()
{
    const bool eleves = rbListeEleve->isChecked();
    const bool classes = rbListeClasse->isChecked();
    LstEleve->setVisible(eleves);
    lstClasse->setVisible(classes);
    btnSelectAll->setVisible(eleves || classes);
    btnSelectNone->setVisible(eleves || classes);
    if (Pages->currentWidget() == wpSelectionEleve)
        wpSelectionEleveShow();
}

// Ticks set off the page's rule only while that page is in front, since "Suivant" is shared by the
// pages.
void TFrmEnvoiSMSBase::ListeChange()
{
    if (Pages->currentWidget() == wpSelectionEleve)
        wpSelectionEleveShow();
}

void TFrmEnvoiSMSBase::CocheListeVisible(bool coche)
{
    // The buttons are visible only with one of the two list choices, so "not classes" means the
    // pupil list.
    QTreeWidget *liste = rbListeClasse->isChecked() ? lstClasse : LstEleve;
    {
        // Ticking every row would refresh the buttons once per row; the signals are held back and
        // ListeChange is called once after the block, when the blocker is gone.
        const QSignalBlocker bloque(liste);
        SetListViewChecked(liste, coche);
    }
    ListeChange();
}

void TFrmEnvoiSMSBase::wpSelectionEleveShow()
{
    btnSuivant->setEnabled(rbEleve->isChecked() || ListViewHasChecked(LstEleve) ||
                           ListViewHasChecked(lstClasse));
}

// The gate out of the message page for the variant that fills its lists late. It refuses a blank
// text and builds the lists on the way.
bool TFrmEnvoiSMSBase::wpMessageCanHide()
{
    if (Memo1->toPlainText().trimmed().isEmpty()) {
        ShowWarning(QStringLiteral("Veuillez rédiger un contenu pour votre SMS."));
        return false;
    }
    // Lists that are already filled are left alone, so going back to edit the text does not lose
    // the ticks.
    if (LstEleve->topLevelItemCount() == 0)
        AfficheEleve();
    return true;
}

// The only place that changes page; it resets the shared buttons each time, then lets the new page
// apply its own rule.
void TFrmEnvoiSMSBase::MontrePage(QWidget *page)
{
    Pages->setCurrentWidget(page);
    btnPrecedent->setEnabled(page != wpMessage);
    btnSuivant->setVisible(page != wpFinAssistant);
    btnEnvoyer->setVisible(page == wpFinAssistant);
    // Once a sending has started, the button stays disabled even if the user goes back and returns
    // to this page, so one window cannot send its message twice.
    btnEnvoyer->setEnabled(page == wpFinAssistant && !m_envoiCommence);
    if (page == wpMessage) {
        lblSousTitre->setText(m_variante.SousTitreMessage);
        btnSuivant->setEnabled(!Memo1->toPlainText().trimmed().isEmpty());
    } else if (page == wpSelectionEleve) {
        lblSousTitre->setText(QStringLiteral("Sélection des destinaires"));
        wpSelectionEleveShow();
    } else {
        lblSousTitre->setText(QStringLiteral("Récapitulatif d'envoi de SMS:"));
        // Rebuilds the selection on each entry, which takes in any change made on the earlier
        // pages.
        wpFinAssistantShow();
    }
}

// Moves from message to selection to recap. On the recap page it does nothing, and the button is
// hidden there.
void TFrmEnvoiSMSBase::Suivant()
{
    if (Pages->currentWidget() == wpMessage) {
        if (m_variante.ListeAuPremierPassage && !wpMessageCanHide())
            return;
        MontrePage(wpSelectionEleve);
    } else if (Pages->currentWidget() == wpSelectionEleve) {
        MontrePage(wpFinAssistant);
    }
}

void TFrmEnvoiSMSBase::Precedent()
{
    if (Pages->currentWidget() == wpFinAssistant)
        MontrePage(wpSelectionEleve);
    else if (Pages->currentWidget() == wpSelectionEleve)
        MontrePage(wpMessage);
}

// Turns the choice into m_selection, the name and pupil pairs that wmWizard1Finish sends to, and
// shows them in the recap. What the user reads is therefore exactly the list used.
void TFrmEnvoiSMSBase::wpFinAssistantShow()
{
    // Starting from empty keeps a second visit to the page from adding the same pupils again.
    m_selection.clear();
    if (rbEleve->isChecked()) {
        if (m_eleve)
            m_selection.append({m_eleve->GetNomPrenom(), m_eleve});
    } else if (rbListeEleve->isChecked()) {
        for (int i = 0; i < LstEleve->topLevelItemCount(); ++i) {
            QTreeWidgetItem *ligne = LstEleve->topLevelItem(i);
            if (ligne->checkState(0) == Qt::Checked)
                m_selection.append(
                    {ligne->text(0), static_cast<TEleve *>(const_cast<void *>(ItemObject(ligne)))});
        }
    } else {
        // A class sends to its listed pupils only.
        for (int c = 0; c < lstClasse->topLevelItemCount(); ++c) {
            QTreeWidgetItem *ligneClasse = lstClasse->topLevelItem(c);
            if (ligneClasse->checkState(0) != Qt::Checked)
                continue;
            // Classes are compared by address, so two classes with the same label stay apart.
            // Ticking one class with 3 listed pupils and another with 2 gives 5 entries, in the
            // order of the class rows.
            const void *classe = ItemObject(ligneClasse);
            for (int i = 0; i < LstEleve->topLevelItemCount(); ++i) {
                QTreeWidgetItem *ligne = LstEleve->topLevelItem(i);
                if (ligne->data(0, kSmsFamilleRoleClasse).value<void *>() == classe)
                    m_selection.append(
                        {ligne->text(0), static_cast<TEleve *>(const_cast<void *>(ItemObject(ligne)))});
            }
        }
    }
    QStringList noms;
    for (const auto &ligne : m_selection)
        noms << ligne.first;
    memRecap->setPlainText(TexteRecapSms(Memo1->toPlainText(), noms));
    memRecap->moveCursor(QTextCursor::Start);
}

void TFrmEnvoiSMSBase::Progression(int position, int total)
{
    // The decimals are dropped: 1 of 8 is 12.5 and shows as 12. An empty selection counts as
    // complete.
    const int pourcent = total > 0 ? int(100.0 / total * position) : 100;
    progressFrais->setValue(pourcent);
    lblProgressionPourcent->setText(QStringLiteral("%1 %").arg(pourcent));
    SmsFamilleRepeint();
}

// Sends to each pupil in m_selection by the one gateway chosen for the run. The route and its
// settings are checked before anything on the page changes, so a refusal there leaves "Envoyer"
// usable.
void TFrmEnvoiSMSBase::wmWizard1Finish()
{
    const TFenetreSms fenetre = m_variante.Fenetre;
    // The routes' one rule; a family window sends by no other gateway.
    const TRouteSms route = SmsRoute(fenetre, GlobalParams.SMS_SENDER, GlobalParams.NouveauModuleSmsActif);
    if (route != TRouteSms::ExtraPro && route != TRouteSms::Ovh && route != TRouteSms::Spryng) {
        ShowWarning(kAucunModeSms);
        return;
    }
    if (route == TRouteSms::Spryng && !SpryngPret())
        return;
    // Set before the first repaint or background call, so that the button cannot start a second
    // run.
    m_envoiCommence = true;
    btnEnvoyer->setEnabled(false);
    // Read once, so that every SMS of a run bears the same day even if it passes midnight.
    m_date = Clock::Today();
    QStringList erreurs = EnteteErreursSms(fenetre);
    Label3->setText(QStringLiteral("Envoi en cours ...  Veuillez patienter"));
    PanProgressionEnvoi->setVisible(true);
    progressFrais->setValue(0);
    lblProgressionPourcent->setText(QStringLiteral("0%"));
    SmsFamilleRepeint();
    // Each full stop becomes one space, so "Fin. Merci." keeps its length and the limit in
    // Memo1Change is not reached. It has to come before the message is read, so that the same text
    // is sent and stored.
    if (GlobalParams.SMS_CLEAN)
        Memo1->setPlainText(Memo1->toPlainText().replace(QLatin1Char('.'), QLatin1Char(' ')));
    const QString message = Memo1->toPlainText();
    const TCompteSms compte = CompteSmsEcole();
    const bool memorise = cbMemorise->isChecked();
    // Two texts are used from here on: this one goes to the gateway, while the message as written
    // goes into the pupil's record and the error lines.
    const QString texte = TexteSms(fenetre, route, message, compte.Acronyme);

    QList<TNumeroSpryng> lot;
    const int total = int(m_selection.size());
    for (int i = 0; i < total; ++i) {
        TEleve *eleve = m_selection[i].second;
        // A pupil can have two numbers, so one entry of the selection may lead to two SMS, each
        // with its own outcome.
        const QString numeros[2] = {eleve->GetAdresse().TEL_SMS.trimmed(), eleve->GetTelSmsResponsable2()};
        for (int k = 0; k < 2; ++k) {
            const QString &stocke = numeros[k];
            // A pupil listed for one number only has nothing to send to the other.
            if (stocke.isEmpty())
                continue;
            const TSmsDestinataire d{eleve, SmsFamilleLibelleClasse(eleve), stocke, k == 1, message};
            // The number is put in the form the route expects, and anything but digits is then
            // refused. The error line shows the stored form, which is the one the user can find in
            // the pupil's data.
            const QString numero = FormeNumeroSms(route, stocke);
            if (numero.isEmpty() || !IsDigits(numero)) {
                erreurs << LigneErreurSms(d, stocke, QStringLiteral("Numéro incorrect"));
                continue;
            }
            QString erreur;
            if (route == TRouteSms::ExtraPro) {
                // With this gateway the number of the SMS is drawn from the counter before
                // sending, because it goes out with the message and is then stored with the pupil.
                // Without recording, no counter value is used up and 0 is sent.
                const int smsId = memorise ? DataModule1->NextGlobalCounter(QStringLiteral("CPT_SMS")) : 0;
                const bool envoye = RunInBackground<bool>(this, [&] {
                    return SendSmsThroughGateway(compte.Compte, compte.Login, compte.MotDePasse,
                                                 compte.Acronyme, numero, texte, smsId, erreur);
                });
                if (!envoye) {
                    // The gateway refuses or cannot be reached: the next SMS would fail alike.
                    ShowError(QStringLiteral("Message SMS non envoyé.\n\rRaison :") + erreur);
                    return;
                }
                if (memorise)
                    eleve->AjouteDocument(message, tcSms, smsId, m_date);
            } else if (route == TRouteSms::Ovh) {
                // A library that is not usable costs this number an error line, and the loop goes
                // on to the next.
                if (!OvhPret()) {
                    erreurs << LigneErreurSms(d, stocke, CommLibraryNotLoadedText());
                    continue;
                }
                // Here the id comes back from the library during the call, unlike the route above,
                // and is stored with the number.
                int smsId = 0;
                const QString compteOvh = CompteOvhEditeur();
                const bool envoye = RunInBackground<bool>(this, [&] {
                    return SendSmsThroughLibrary(OptionsOvh(fenetre), compteOvh, compte.Login,
                                                 compte.MotDePasse, compte.Compte, numero, texte, smsId,
                                                 erreur);
                });
                if (!envoye) {
                    // A disabled service ends the run at once; any other failure concerns this
                    // number only.
                    if (IsSmsServiceDisabled(erreur))
                        return;
                    erreurs << LigneErreurSms(d, stocke, erreur);
                    continue;
                }
                if (memorise)
                    eleve->AjouteSmsOVH(message, smsId, stocke, m_date);
            } else if (route == TRouteSms::Spryng) {
                // Nothing is sent yet: the number waits until the batch is full. With kLotSpryng +
                // 1 numbers, one full batch leaves from here and the last number leaves after the
                // loop.
                lot.append({eleve, numero});
                if (lot.size() == kLotSpryng) {
                    SendSpryngBatch(texte, lot, erreurs);
                    lot.clear();
                }
            }
        }
        // Counts pupils, not SMS. For Spryng, a pupil is counted once queued, even if the batch
        // has not left yet.
        Progression(i + 1, total);
    }
    // Sends the last, incomplete batch; without it those numbers would be lost without an error
    // line.
    if (!lot.isEmpty())
        SendSpryngBatch(texte, lot, erreurs);
    TResultatEnvoiSms resultat;
    resultat.Erreurs = erreurs;
    resultat.DoitDiffuser = true;
    TermineEnvoiSms(resultat, this, &SmsFamilleMontreErreurs);
}

// Tries the whole batch in one call, then falls back to one call a number if it is refused.
// Refused numbers are added to the caller's list, and accepted ones are recorded with the pupil if
// the box is ticked. The memo is read again, which gives the text already adjusted by
// wmWizard1Finish.
void TFrmEnvoiSMSBase::SendSpryngBatch(const QString &texte, const QList<TNumeroSpryng> &lot,
                                       QStringList &erreurs)
{
    const bool memorise = cbMemorise->isChecked();
    const QString message = Memo1->toPlainText();
    if (lot.size() > 1) {
        QStringList numeros;
        for (const TNumeroSpryng &n : lot)
            numeros << n.Numero;
        QString reponse;
        if (RunInBackground<bool>(this, [&] { return SpryngLot(texte, numeros, reponse); })) {
            // One answer covers the whole batch, so each pupil in it is recorded with the same one
            // but with their own number.
            if (memorise)
                for (const TNumeroSpryng &n : lot)
                    n.Eleve->AjouteSmsUid(message, reponse, n.Numero, m_date);
            return;
        }
    }
    // One number, or a batch the gateway refused whole: number by number, so
    // that only the numbers at fault end on the list.
    for (const TNumeroSpryng &n : lot) {
        QString reponse;
        if (RunInBackground<bool>(this, [&] { return SpryngUn(texte, n.Numero, reponse); })) {
            if (memorise)
                n.Eleve->AjouteSmsUid(message, reponse, n.Numero, m_date);
            continue;
        }
        // The batch keeps only the pupil and the formatted number, so which of the two contacts it
        // belongs to is found again by formatting the second number the same way and comparing.
        const bool responsable2 =
            n.Numero == FormeNumeroSms(TRouteSms::Spryng, n.Eleve->GetTelSmsResponsable2());
        const TSmsDestinataire d{n.Eleve, SmsFamilleLibelleClasse(n.Eleve), n.Numero, responsable2, message};
        // The gateway's answer serves as the reason, with a general text when it gave none.
        erreurs << LigneErreurSms(d, n.Numero,
                                  reponse.isEmpty() ? QStringLiteral("SMS non envoyé") : reponse);
    }
}

// Accepting, cancelling and closing a dialog all end here, so the other windows hear of the pupil
// even when nothing was sent. The flag keeps the message to one per window, and it goes out before
// the dialog closes.
void TFrmEnvoiSMSBase::done(int result)
{
    if (!m_ferme) {
        m_ferme = true;
        if (m_eleve) {
            TWindowMessage smsEnvoye(MSG_SMS_ENVOYE, TWindowMessage::FromPointer(m_eleve));
            SendToAllWindows(smsEnvoye);
        }
    }
    QDialog::done(result);
}

// ---------------------------------------------------------------- "Message SMS"

bool OuvreMessageSms(TEcole *ecole, TEleve *eleve, QWidget *parent)
{
    // Read afresh before an SMS window: the library may have been replaced.
    GlobalVar.InfoCommunication = TQuioCommunicationInfo();
    // What is missing is said before the user writes a word.
    if (!ReglagesSmsPrets(GlobalParams.NouveauModuleSmsActif ? TFenetreSms::EnvoiSms2
                                                             : TFenetreSms::EnvoiSms))
        return false;
    // The setting picks the window, and each window asks for its own library version before it is
    // created. The result says that the window was shown, not that an SMS was sent.
    if (GlobalParams.NouveauModuleSmsActif) {
        if (!CheckCommLibraryVersion(kCommVersionSmsSecondWindow))
            return false;
        TFrmEnvoiSMS2 fenetre(parent);
        fenetre.Init(ecole, eleve);
        ShowModal(fenetre);
        return true;
    }
    if (!CheckCommLibraryVersion(kCommVersionSms))
        return false;
    TFrmEnvoiSMS fenetre(parent);
    // The school and pupil must be given before ShowModal, because the first showing may already
    // need them to fill the lists.
    fenetre.Init(ecole, eleve);
    ShowModal(fenetre);
    return true;
}

void RegisterMessageSmsCommand()
{
    TModuleCommand command;
    command.Module = kModuleSignaletique;
    command.ObjectName = QStringLiteral("btnMessageSms");
    command.Caption = QStringLiteral("Message SMS");
    // School and pupil are read when the command is used, so it follows the selection of that
    // moment and not the one at registration.
    command.Action = [](TFrmMain &main) { OuvreMessageSms(main.Ecole(), main.EleveSelectionne(), &main); };
    RegisterModuleCommand(std::move(command));
}
