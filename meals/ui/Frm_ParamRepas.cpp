/*
 * Shows the meal settings in six tabs and passes the toolbar's actions to the tab in front. The
 * General tab works through m_controles, a map from parameter code to widget: ChargeGeneral fills
 * the widgets and keeps what it read in m_lus, typing records codes in m_modifies, and
 * EnregistreGeneral hands both to the save with the values on screen. The letter tab loads and
 * saves by itself, and the four list pages receive their orders as window messages. The form is
 * first filled by showEvent, which reads again later only while m_mode is mdConsultation.
 */
#include "meals/ui/Frm_ParamRepas.h"

#include "core/ConstantLists.h"
#include "core/Database.h"
#include "core/Droits.h"
#include "core/GlobalRecords.h"
#include "core/base/Messages.h"
#include "core/ui/InputControls.h"
#include "core/ui/LargeurColonne.h"
#include "documents/ui/ApercuCourrier.h"
#include "documents/ui/OrdreVirement.h"
#include "documents/ui/TRapport.h"
#include "meals/ui/PagesParamRepas.h"
#include "platform/DbError.h"
#include "platform/report/ReportTemplate.h"
#include "shell/Frm_Main.h"
#include "shell/WindowMessages.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QShowEvent>
#include <QSignalBlocker>
#include <QTabWidget>
#include <QTimeEdit>
#include <QVBoxLayout>

namespace {

// The meal letters' tab, on the meals' own template; the address block's
// salutation follows the addressee, as the band's script made it.
TDescriptionOngletCourrier PrmOngletLettre()
{
    // The first argument of ValeursApercu is ignored: the preview values of a meal letter depend
    // on the address flag and the day, not on which letter is chosen.
    return {
        .Modeles = &DescriptionLettresRepas(),
        .NomChoix = "cmbLettre",
        .NomAdresse = "cbResponsable",
        .NomEditeur = "edCourrier",
        .NomTexte = "richDocument",
        .Champs = ChampsLettreRepas,
        .ModeleApercu = DocumentAppRepas,
        .ValeursApercu = [](int, bool adresse,
                            TDateTime today) { return ValeursApercuLettreRepas(adresse, today); },
        .VariablesApercu = VariablesVirementApercuRepas,
        .Salutation = MonsieurOuMadameRepas,
    };
}

// The parent owns the widget, so nothing here is deleted by hand. The object name repeats the
// member's name; the three helpers below follow the same pattern.
QLineEdit *PrmEdit(QWidget *parent, const char *name)
{
    auto *e = new QLineEdit(parent);
    e->setObjectName(QLatin1String(name));
    return e;
}

QCheckBox *PrmCase(QWidget *parent, const char *name, const QString &texte)
{
    auto *c = new QCheckBox(texte, parent);
    c->setObjectName(QLatin1String(name));
    return c;
}

QComboBox *PrmListe(QWidget *parent, const char *name)
{
    auto *c = new QComboBox(parent);
    c->setObjectName(QLatin1String(name));
    return c;
}

QTimeEdit *PrmHeure(QWidget *parent, const char *name)
{
    auto *t = new QTimeEdit(parent);
    t->setObjectName(QLatin1String(name));
    // One H means no leading zero on the hour, while the minutes keep two digits: five past eight
    // shows as 8:05.
    t->setDisplayFormat(QStringLiteral("H:mm"));
    return t;
}

// The numeric edits of the page: digits, the comma and the minus sign (an
// overdraft is negative), and the backspace.
void PrmFiltreNumerique(QChar &key)
{
    // isDigit() also accepts the digits of other scripts, hence the test below 128: U+0663 is a
    // digit to Qt but is replaced by a null QChar here, as are letters and the decimal point. Keys
    // are judged one by one, so a sequence such as "1-,2" passes; the form of the number is not
    // checked at this stage.
    if (!(key.isDigit() && key.unicode() < 128) && key != u',' && key != u'-' && key != u'\b')
        key = QChar();
}

} // namespace

// Builds the preview template from three bands, in this order: school header, transfer order, then
// the letter body with its address block. The names in brackets are left in the text for the
// report to replace, so they must match the variables supplied for the preview.
QByteArray DocumentAppRepas()
{
    TReportBand corps = BandeCourrier(80);
    const struct
    {
        const char *nom;
        const char *texte;
    } adresse[] = {
        {"CoordonneeAttention", "A l'attention de [MyMonsieurOuMadame]"},
        {"CoordonneeNom", "[NomResponsable] [PrenomResponsable]"},
        {"CoordonneeRue", "[AdresseResponsable]"},
        {"CoordonneeLocalite", "[CPResponsable] [LocaliteResponsable]"},
        {"CoordonneePays", "[PaysResponsable]"},
    };
    // The five address lines get y = 2, 8, 14, 20 and 26. The step equals the 6 passed with each
    // memo, so the block ends at 32, before the 35 given for the letter's text. A sixth line would
    // reach 38 and run past it.
    double y = 2;
    for (const auto &a : adresse) {
        corps.views.append(
            MemoApercuCourrier(QLatin1String(a.nom), 100, y, 80, 6, QString::fromUtf8(a.texte)));
        y += 6;
    }
    corps.views.append(TexteApercuCourrier(35));
    return ModeleApercuCourrier(
        {BandeEnTeteEcole(30), BandeOrdreVirement(QStringLiteral("ORDRE DE VIREMENT"), true), corps});
}

// Builds the widgets and their connections but reads no parameter value; that waits for showEvent.
// The two pages made in the initializer list have no parent yet and get one from addTab.
TfrmParamRepas::TfrmParamRepas(TEcole *ecole, QWidget *parent)
    : QWidget(parent), pgParam(new QTabWidget(this)), tsGeneral(new QWidget),
      tsLettre(new TOngletModeleCourrier(PrmOngletLettre())), m_ecole(ecole)
{
    setObjectName(QStringLiteral("frmParamRepas"));
    setWindowTitle(QStringLiteral("Paramètre des repas"));
    pgParam->setObjectName(QStringLiteral("pgParam"));
    tsGeneral->setObjectName(QStringLiteral("tsGeneral"));
    tsLettre->setObjectName(QStringLiteral("tsLettre"));
    // These pages are created without a parent too; addTab makes the tab widget their owner. The
    // pointers are kept because PageListe recognises a list page by comparing against them.
    tsService = CreePageParamRepas(TPageParamRepas::Services, ecole, nullptr);
    tsConge = CreePageParamRepas(TPageParamRepas::Conges, ecole, nullptr);
    tsBorne = CreePageParamRepas(TPageParamRepas::Machines, ecole, nullptr);
    tsRestaurant = CreePageParamRepas(TPageParamRepas::Restaurants, ecole, nullptr);
    pgParam->addTab(tsGeneral, QStringLiteral("Général"));
    pgParam->addTab(tsLettre, QStringLiteral("Lettre Type"));
    pgParam->addTab(tsService, QStringLiteral("Service"));
    pgParam->addTab(tsConge, QStringLiteral("Congés et indisponibilité"));
    pgParam->addTab(tsBorne, QStringLiteral("Borne de réservation"));
    pgParam->addTab(tsRestaurant, QStringLiteral("Restaurant"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(pgParam);

    // ---- General page
    gbRepas = new QGroupBox(QStringLiteral("Paramètre des repas"), tsGeneral);
    gbRepas->setObjectName(QStringLiteral("gbRepas"));
    edMontantDecouvert = PrmEdit(gbRepas, "edMontantDecouvert");
    edMontantAlerte = PrmEdit(gbRepas, "edMontantAlerte");
    dtpHeureCommande = PrmHeure(gbRepas, "dtpHeureCommande");
    cbSynchroRepas =
        PrmCase(gbRepas, "cbSynchroRepas", QStringLiteral("Synchroniser les soldes repas sur Lumeval"));
    // A hidden holder that has no cell in the grid: it carries the text of SYNCH_RPS, set by
    // ChargeGeneral and by a successful save.
    edDateSynchroRepas = PrmEdit(gbRepas, "edDateSynchroRepas");
    edDateSynchroRepas->hide();
    cbRepasLendemain =
        PrmCase(gbRepas, "cbRepasLendemain", QStringLiteral("Les réservations sont clôturées la veille"));
    edDecouvertFondamental = PrmEdit(gbRepas, "edDecouvertFondamental");
    dtpHeureCommandeFondamental = PrmHeure(gbRepas, "dtpHeureCommandeFondamental");
    auto *gr = new QGridLayout(gbRepas);
    gr->addWidget(new QLabel(QStringLiteral("Découvert autorisé élèves du secondaire:"), gbRepas), 0, 0);
    gr->addWidget(edMontantDecouvert, 0, 1);
    gr->addWidget(new QLabel(QStringLiteral("Euro(s)"), gbRepas), 0, 2);
    gr->addWidget(new QLabel(QStringLiteral("Découvert autorisé élèves du fondamental :"), gbRepas), 1, 0);
    gr->addWidget(edDecouvertFondamental, 1, 1);
    gr->addWidget(new QLabel(QStringLiteral("Seuil d'alerte :"), gbRepas), 2, 0);
    gr->addWidget(edMontantAlerte, 2, 1);
    gr->addWidget(
        new QLabel(QStringLiteral("Heure maximum pour commander un repas au secondaire :"), gbRepas), 3, 0);
    gr->addWidget(dtpHeureCommande, 3, 1);
    gr->addWidget(
        new QLabel(QStringLiteral("Heure maximum pour commander un repas au fondamental :"), gbRepas), 4, 0);
    gr->addWidget(dtpHeureCommandeFondamental, 4, 1);
    gr->addWidget(cbRepasLendemain, 5, 0, 1, 3);
    gr->addWidget(cbSynchroRepas, 6, 0, 1, 3);
    // Column 3 is empty. Giving it the stretch makes it absorb the spare width, so the labels,
    // edits and units stay close together on the left.
    gr->setColumnStretch(3, 1);

    gbVirement =
        new QGroupBox(QStringLiteral("Informations à imprimer sur le bulletin de virement"), tsGeneral);
    gbVirement->setObjectName(QStringLiteral("gbVirement"));
    cmbTypeCompteBancaire = PrmListe(gbVirement, "cmbTypeCompteBancaire");
    cmbTypeCompteBancaire->addItems(TypesBanqueRepas());
    // The parameter REPA_TYP_B is tied to this hidden edit, not to the visible list. The list
    // writes its index here as text, so choosing the third entry gives "2"; reordering
    // TypesBanqueRepas would therefore change the meaning of values already stored.
    edTypeCompte = PrmEdit(gbVirement, "edTypeCompte");
    edTypeCompte->hide();
    edCompteBank = PrmEdit(gbVirement, "edCompteBank");
    edBIC = PrmEdit(gbVirement, "edBIC");
    edNomEcole = PrmEdit(gbVirement, "edNomEcole");
    edAdresse = PrmEdit(gbVirement, "edAdresse");
    edCodePostal = PrmEdit(gbVirement, "edCodePostal");
    edLocalite = PrmEdit(gbVirement, "edLocalite");
    auto *fv = new QFormLayout(gbVirement);
    fv->addRow(QStringLiteral("Type de compte:"), cmbTypeCompteBancaire);
    fv->addRow(QStringLiteral("Compte bénificiaire:"), edCompteBank);
    fv->addRow(QStringLiteral("BIC Bénificiaire:"), edBIC);
    fv->addRow(QStringLiteral("Nom de l'école:"), edNomEcole);
    fv->addRow(QStringLiteral("Adresse de l'école:"), edAdresse);
    fv->addRow(QStringLiteral("Code postal:"), edCodePostal);
    fv->addRow(QStringLiteral("Localité:"), edLocalite);

    gbBorne = new QGroupBox(QStringLiteral("Configuration de la borne restauration"), tsGeneral);
    gbBorne->setObjectName(QStringLiteral("gbBorne"));
    cmbExterne = PrmListe(gbBorne, "cmbExterne");
    cmbInterne = PrmListe(gbBorne, "cmbInterne");
    cmbFacturer = PrmListe(gbBorne, "cmbFacturer");
    cmbPersonnel = PrmListe(gbBorne, "cmbPersonnel");
    edCodeSecurite = PrmEdit(gbBorne, "edCodeSecurite");
    auto *fb = new QFormLayout(gbBorne);
    fb->addRow(QStringLiteral("Élèves externes :"), cmbExterne);
    fb->addRow(QStringLiteral("Élèves internes :"), cmbInterne);
    fb->addRow(QStringLiteral("Élèves facturé :"), cmbFacturer);
    fb->addRow(QStringLiteral("Personnels :"), cmbPersonnel);
    auto *code = new QHBoxLayout;
    code->addWidget(edCodeSecurite);
    code->addWidget(new QLabel(QStringLiteral("(4 chiffres minimums)"), gbBorne));
    fb->addRow(QStringLiteral("Code de sécurité de la borne restauration :"), code);

    gbReservation = new QGroupBox(QStringLiteral("Paramètre des réservations"), tsGeneral);
    gbReservation->setObjectName(QStringLiteral("gbReservation"));
    cbReservation =
        PrmCase(gbReservation, "cbReservation", QStringLiteral("Pouvoir réserver à partir d'QUIO"));
    edMaxReservation = PrmEdit(gbReservation, "edMaxReservation");
    edMaxReservationEcole = PrmEdit(gbReservation, "edMaxReservationEcole");
    edMaxExtra = PrmEdit(gbReservation, "edMaxExtra");
    cbMercredi =
        PrmCase(gbReservation, "cbMercredi", QStringLiteral("Réservation autorisée pour le mercredi"));
    cbExtra = PrmCase(gbReservation, "cbExtra",
                      QStringLiteral("Les extras doivent respecter la limite d'heure de réservation"));
    auto *frs = new QFormLayout(gbReservation);
    frs->addRow(cbReservation);
    frs->addRow(QStringLiteral("Nombre maximum de réservation de repas par service :"), edMaxReservation);
    frs->addRow(QStringLiteral("Nombre maximum de réservation de repas pour l'école :"),
                edMaxReservationEcole);
    auto *extra = new QHBoxLayout;
    extra->addWidget(edMaxExtra);
    extra->addWidget(new QLabel(QStringLiteral("(0 = illimité)"), gbReservation));
    frs->addRow(QStringLiteral("Nombre maximum de réservation d'extras par élève :"), extra);
    frs->addRow(cbMercredi);
    frs->addRow(cbExtra);

    auto *grille = new QGridLayout(tsGeneral);
    grille->addWidget(gbRepas, 0, 0);
    grille->addWidget(gbVirement, 0, 1);
    grille->addWidget(gbBorne, 1, 0);
    grille->addWidget(gbReservation, 1, 1);
    // Row 2 is empty and takes the spare height, which keeps the four boxes at the top of the
    // page.
    grille->setRowStretch(2, 1);

    // Ties each parameter code to its widget. The widget's class decides how the value travels:
    // edits as text, check boxes as a boolean, time edits as a time, combo boxes as an index.
    // Replacing a widget by one of another class thus changes which set of TAffichageParamRepas
    // and TSaisieParamRepas it uses.
    const QHash<QString, QWidget *> controles{
        {QStringLiteral("REPA_LIMIT"), edMontantDecouvert},
        {QStringLiteral("REPA_ALERT"), edMontantAlerte},
        {QStringLiteral("REPA_HEURE"), dtpHeureCommande},
        {QStringLiteral("SYNCH_REPA"), cbSynchroRepas},
        {QStringLiteral("RESERV_H24"), cbRepasLendemain},
        {QStringLiteral("REPA_LIMIF"), edDecouvertFondamental},
        {QStringLiteral("REPA_HEURF"), dtpHeureCommandeFondamental},
        {QStringLiteral("REPA_COMPT"), edCompteBank},
        {QStringLiteral("REPA_BIC"), edBIC},
        {QStringLiteral("REPA_ECOLE"), edNomEcole},
        {QStringLiteral("REPA_ADRES"), edAdresse},
        {QStringLiteral("REPA_CP"), edCodePostal},
        {QStringLiteral("REPA_LOCAL"), edLocalite},
        {QStringLiteral("REPA_TYP_B"), edTypeCompte},
        {QStringLiteral("BORNE_EXTE"), cmbExterne},
        {QStringLiteral("BORNE_INTE"), cmbInterne},
        {QStringLiteral("BORNE_FACT"), cmbFacturer},
        {QStringLiteral("BORNE_PERS"), cmbPersonnel},
        {QStringLiteral("CODE_BORNE"), edCodeSecurite},
        {QStringLiteral("FLG_RESERV"), cbReservation},
        {QStringLiteral("NBR_RESERV"), edMaxReservation},
        {QStringLiteral("NBR_RESER2"), edMaxReservationEcole},
        {QStringLiteral("MAX_EXTRA"), edMaxExtra},
        {QStringLiteral("REPA_MERCR"), cbMercredi},
        {QStringLiteral("HEUR_EXTRA"), cbExtra},
    };
    m_controles = controles;
    // Put in the map as well so that it receives its tag in the loop below and can be found
    // through ControleParametre.
    m_controles.insert(QStringLiteral("SYNCH_RPS"), edDateSynchroRepas);
    for (auto it = m_controles.cbegin(); it != m_controles.cend(); ++it)
        it.value()->setProperty("tag", TagParamRepas(it.key()));
    // Line edits alone are bound to a column length and tracked here; a code whose widget is of
    // another class, or that has none, fails the cast and is skipped.
    for (const TParametreRepas &p : ParametresRepas()) {
        auto *edit = qobject_cast<QLineEdit *>(m_controles.value(QLatin1String(p.Code)));
        if (!edit)
            continue;
        const QString c = QLatin1String(p.Code);
        LieAColonne(edit, QStringLiteral("PARAM"), QStringLiteral("VALEUR"), p.Longueur);
        // textEdited is sent for what the user types, not for setText, so filling the page does
        // not mark a parameter as changed. The code is captured by value because the loop variable
        // is gone by the time the slot runs.
        connect(edit, &QLineEdit::textEdited, this, [this, c] { m_modifies.insert(c); });
    }
    // Printed in capitals on the transfer form.
    connect(edCompteBank, &QLineEdit::textEdited, edCompteBank, [this](const QString &text) {
        // setText moves the cursor to the end, which would make typing in the middle of the number
        // impossible, so the position is saved and put back. It does not send textEdited, so this
        // slot does not call itself.
        const int pos = edCompteBank->cursorPosition();
        edCompteBank->setText(text.toUpper());
        edCompteBank->setCursorPosition(pos);
    });
    for (QLineEdit *e : {edMontantDecouvert, edMontantAlerte, edDecouvertFondamental, edMaxReservation,
                         edMaxReservationEcole, edMaxExtra, edCodeSecurite})
        InstallKeyFilter(e, PrmFiltreNumerique);
    // The four lists share the same entries, so an index means the same thing in each of them.
    for (QComboBox *c : {cmbExterne, cmbInterne, cmbFacturer, cmbPersonnel})
        c->addItems(LimitesBorneRepas());
    // cmbTypeCompteBancaireChange
    connect(cmbTypeCompteBancaire, &QComboBox::activated, this, [this](int index) {
        edTypeCompte->setText(QString::number(index));
        m_modifies.insert(QStringLiteral("REPA_TYP_B"));
    });

    // ---- Letter page
    cmbLettre = tsLettre->cmbChoix;
    cbResponsable = tsLettre->cbAdresse;
    edCourrier = tsLettre->edCourrier;

    // pgParamChange: the letter page loads its template; the list pages
    // rebuild themselves when shown.
    connect(pgParam, &QTabWidget::currentChanged, this, [this](int index) {
        if (pgParam->widget(index) == tsLettre)
            cmbLettreChange();
    });
}

TfrmParamRepas::~TfrmParamRepas() = default;

// Null for a code that has no widget.
QWidget *TfrmParamRepas::ControleParametre(const QString &code) const
{
    return m_controles.value(code);
}

// ---- Showing

void TfrmParamRepas::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Shown again by the main window (docked anew): read again, unless a
    // change is being typed.
    if (event->spontaneous() || m_mode != mdConsultation)
        return;
    // Hidden rather than removed, so the page keeps its place in the tab order and indexOf
    // continues to find it.
    pgParam->setTabVisible(pgParam->indexOf(tsLettre), !GlobalParams.PRJ_DOCUSE);
    m_mode = mdConsultation;
    ChargeGeneral();
    // The check box is offered when WEB_VERS is 1 and the address holds more than blanks. When
    // hidden it is still loaded and still handed to the save, so its stored state is carried
    // along.
    const bool synchro = GlobalParams.WEB_VERS == 1 && !GlobalParams.WEB_URL.trimmed().isEmpty();
    cbSynchroRepas->setVisible(synchro);
    gbRepas->setMinimumHeight(synchro ? 221 : 164);

    tsLettre->Remplit(ModelesLettreRepas(GlobalParams.PRJ_FONDAM));

    GeneralLectureSeule(true);
    tsLettre->SetLectureSeule(true);
    // Holds back currentChanged until the function ends, so the return to the General tab is not
    // taken for a tab change made by the user.
    QSignalBlocker quiet(pgParam);
    pgParam->setCurrentWidget(tsGeneral);
}

// Reads the parameters and shows them, replacing whatever is on the page. A code missing from the
// display values leaves its widget as it was, so an absent parameter does not blank a field.
void TfrmParamRepas::ChargeGeneral()
{
    // Kept as read, beside the converted display values: EnregistreGeneral passes it on as the
    // state the user started from.
    m_lus = LitParamRepas(*DataModule1->DBItm);
    const TAffichageParamRepas a = AffichageParamRepas(m_lus);
    for (const TParametreRepas &p : ParametresRepas()) {
        const QString code = QLatin1String(p.Code);
        QWidget *c = m_controles.value(code);
        if (auto *e = qobject_cast<QLineEdit *>(c)) {
            if (a.Textes.contains(code))
                e->setText(a.Textes.value(code));
        } else if (auto *b = qobject_cast<QCheckBox *>(c)) {
            if (a.Cases.contains(code))
                SetCheckBoxSilently(b, a.Cases.value(code));
        } else if (auto *t = qobject_cast<QTimeEdit *>(c)) {
            if (a.Heures.contains(code))
                t->setTime(a.Heures.value(code).ToTime());
        } else if (auto *l = qobject_cast<QComboBox *>(c)) {
            if (a.Listes.contains(code))
                l->setCurrentIndex(a.Listes.value(code));
        }
    }
    // The loop above put only the text into the hidden edit, because that is the widget mapped to
    // REPA_TYP_B; the visible list has to be set separately.
    if (a.Listes.contains(QStringLiteral("REPA_TYP_B")))
        cmbTypeCompteBancaire->setCurrentIndex(a.Listes.value(QStringLiteral("REPA_TYP_B")));
    // Taken from the values as read, without conversion; a missing SYNCH_RPS empties the field.
    edDateSynchroRepas->setText(m_lus.Valeurs.value(QStringLiteral("SYNCH_RPS")));
    // What is on screen now equals what was read, so earlier marks no longer apply. Keeping them
    // would present untouched fields as edited at the next save.
    m_modifies.clear();
}

// Locks or unlocks the four boxes together. Enregistrer relies on this: it looks at a single edit
// to know the state of the whole page.
void TfrmParamRepas::GeneralLectureSeule(bool lectureSeule)
{
    for (QWidget *g : {static_cast<QWidget *>(gbRepas), static_cast<QWidget *>(gbVirement),
                       static_cast<QWidget *>(gbBorne), static_cast<QWidget *>(gbReservation)})
        SetControlsReadOnly(g, lectureSeule);
}

// ---- Letters

void TfrmParamRepas::cmbLettreChange()
{
    tsLettre->ChoixChange();
}

// ---- Toolbar

QWidget *TfrmParamRepas::PageListe() const
{
    QWidget *page = pgParam->currentWidget();
    return page == tsService || page == tsConge || page == tsBorne || page == tsRestaurant ? page : nullptr;
}

// Does nothing when no list page is in front. sendEvent delivers at once and does not take
// ownership, so the message can live on the stack and has been handled when this returns;
// postEvent would need one allocated on the heap.
void TfrmParamRepas::Transmet(int message)
{
    if (QWidget *page = PageListe()) {
        TWindowMessage m(static_cast<TMessageFenetre>(message));
        QCoreApplication::sendEvent(page, &m);
    }
}

void TfrmParamRepas::Nouveau()
{
    // Set before the message is sent, so the mode is already in force while the page handles it.
    // From here on, showing the form again no longer reloads it.
    m_mode = mdNouveau;
    Transmet(MSG_NOUVEAU);
}

// Unlocks the General or letter page directly; a list page is told by message and opens its own
// entry.
void TfrmParamRepas::Modifier()
{
    m_mode = mdEdition;
    QWidget *page = pgParam->currentWidget();
    if (page == tsGeneral) {
        GeneralLectureSeule(false);
        edMontantDecouvert->setFocus();
    } else if (page == tsLettre) {
        tsLettre->SetLectureSeule(false);
    } else {
        Transmet(MSG_MODIFIER);
    }
}

// Reaches the list pages alone; on the General and letter tabs Transmet finds no page and nothing
// happens. The mode is left as it is.
void TfrmParamRepas::Supprimer()
{
    Transmet(MSG_SUPPRIMER);
}

void TfrmParamRepas::Enregistrer()
{
    QWidget *page = pgParam->currentWidget();
    if (page == tsGeneral) {
        // This edit stands for the page, since GeneralLectureSeule switches the boxes together.
        // Saving a locked page is ignored, so no write takes place without Modifier first.
        if (!edMontantDecouvert->isReadOnly())
            EnregistreGeneral();
    } else if (page == tsLettre) {
        if (!tsLettre->LectureSeule())
            tsLettre->Enregistre();
    } else {
        Transmet(MSG_ENREGISTRER);
        if (page == tsConge || page == tsRestaurant)
            m_mode = mdConsultation;
    }
}

// Collects the widgets' values and saves them along with the state read earlier and the codes the
// user edited. On a refusal it returns before the reload, so the page stays unlocked with the
// typed values and m_lus and m_modifies are unchanged: the user can correct and save again.
void TfrmParamRepas::EnregistreGeneral()
{
    TSaisieParamRepas s;
    s.Lus = m_lus;
    s.Modifies = m_modifies;
    // Mirror of the loop in ChargeGeneral: the same cast decides which set receives the value. A
    // new kind of widget has to be added in both places, or it would be shown and not saved, or
    // the reverse.
    for (const TParametreRepas &p : ParametresRepas()) {
        const QString code = QLatin1String(p.Code);
        QWidget *c = m_controles.value(code);
        if (auto *e = qobject_cast<QLineEdit *>(c))
            s.Textes.insert(code, e->text());
        else if (auto *b = qobject_cast<QCheckBox *>(c))
            s.Cases.insert(code, b->isChecked());
        else if (auto *t = qobject_cast<QTimeEdit *>(c))
            s.Heures.insert(code, TDateTime::FromTime(t->time()));
        else if (auto *l = qobject_cast<QComboBox *>(c))
            s.Listes.insert(code, l->currentIndex());
    }
    try {
        const TResultatParamRepas r = EnregistreParamRepas(*DataModule1->DBItm, s);
        if (!r.DebutHistoire.isEmpty())
            edDateSynchroRepas->setText(r.DebutHistoire);
    } catch (const EParamRepasRefuse &e) {
        ShowWarning(e.Message());
        // The refusal names the parameter at fault, which lets the focus go to its field; a code
        // without a widget gives null and leaves the focus alone.
        if (QWidget *c = m_controles.value(e.Code()))
            c->setFocus();
        return;
    } catch (const EDroitRefuse &) {
        ShowWarning(kRefusDroit);
        return;
    } catch (const EDatabaseError &e) {
        // A row changed since it was read is a conflict the user can be told about. Other database
        // errors are not handled here and go on to the caller as the same exception.
        if (e.Kind() != DbErrorKind::RowChanged)
            throw;
        // The page keeps what the user typed; cancel shows the other values.
        ShowWarning(e.Message());
        return;
    }
    // What is stored now, read again: the next save is conditioned on it.
    ChargeGeneral();
    // Reached only after a successful save, so a locked page shows values that have just been read
    // again.
    GeneralLectureSeule(true);
}

// Leaves the edit without saving. On the General tab the values come from the database again
// rather than from m_lus, so what others stored in the meantime appears, and ChargeGeneral also
// clears the edit marks.
void TfrmParamRepas::Annuler()
{
    m_mode = mdConsultation;
    QWidget *page = pgParam->currentWidget();
    if (page == tsGeneral) {
        GeneralLectureSeule(true);
        ChargeGeneral();
    } else if (page == tsLettre) {
        tsLettre->Annule();
    } else {
        Transmet(MSG_ANNULER);
    }
}

// ---- Preview

std::unique_ptr<TRapport2> TfrmParamRepas::PrepareApercu()
{
    if (pgParam->currentWidget() != tsLettre)
        return nullptr;
    return tsLettre->PrepareApercu();
}

void TfrmParamRepas::Apercu()
{
    // The report lasts as long as this statement and is destroyed once ShowReport returns.
    if (std::unique_ptr<TRapport2> rapport = PrepareApercu())
        rapport->ShowReport();
}

// The courier toolbar's handler gets the event first; what it answers false to goes on to QWidget.
void TfrmParamRepas::customEvent(QEvent *event)
{
    if (!CommandeBarreCourrier(*this, event))
        QWidget::customEvent(event);
}

// Registers the command; no form exists until it is run.
void InstallParamRepasCommand()
{
    TModuleCommand c;
    c.Module = int(ModulesDroits.indexOf(QStringLiteral("Repas")));
    c.ObjectName = QStringLiteral("btnParamRepas");
    c.Caption = QStringLiteral("Paramètre des repas");
    // Runs at each use of the command, so the school year is the one the main window holds at that
    // moment, not at registration. It is captured by value for the function that creates the form,
    // which receives its parent from the main window.
    c.Action = [](TFrmMain &main) {
        TEcole *ecole = main.Ecole();
        if (!main.DockModuleForm([ecole](QWidget *parent) { return new TfrmParamRepas(ecole, parent); }, 0))
            return;
        // The parameters are read in showEvent, so the form must be shown to be filled. If docking
        // fails, the function has already returned and nothing is shown.
        if (QWidget *form = main.DockedForm())
            form->show();
    };
    RegisterModuleCommand(std::move(c));
}
