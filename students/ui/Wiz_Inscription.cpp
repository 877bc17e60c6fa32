#include "students/ui/Wiz_Inscription.h"

#include "core/Database.h"
#include "core/GlobalRecords.h"
#include "core/SchoolServices.h"
#include "core/base/Clock.h"
#include "core/base/DateParsing.h"
#include "core/base/Exception.h"
#include "core/base/Messages.h"
#include "core/base/TextRoutines.h"
#include "core/ui/InputControls.h"
#include "core/ui/LargeurColonne.h"
#include "model/school/Classe_Implantation.h"
#include "model/school/EcritureEleves.h"
#include "model/school/QUIOCLASSE.h"
#include "model/school/ui/SchoolCombos.h"
#include "model/student/Class_Eleve.h"
#include "platform/TQuery.h"
#include "platform/ui/WizardPages.h"
#include "shell/Frm_Main.h"
#include "shell/WindowMessages.h"
#include "students/ui/Wiz_InscriptionPassage.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QDateTimeEdit>
#include <QEvent>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QScopeGuard>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

// The codes of the shared country table, row for row with CountryNames().
const QStringList &CodesPaysInscription()
{
    static const QStringList codes = QStringList{QString()} + CountryCodes();
    return codes;
}

constexpr int kLigneBelgique = 23;

struct TChoixCode
{
    const char *texte;
    const char *code;
};

const TChoixCode kSexesInscription[] = {{"", ""}, {"Garçon", "M"}, {"Fille", "F"}};
const TChoixCode kLanguesInscription[] = {{"", ""},          {"Néerlandais", "N"}, {"Anglais", "A"},
                                          {"Allemand", "D"}, {"Espagnol", "E"},    {"Italien", "I"},
                                          {"Russe", "R"},    {"Chinois", "C"},     {"Arabe", "B"}};
const TChoixCode kReligionsInscription[] = {
    {"", ""},           {"Morale", "M"},     {"Catholique", "C"}, {"Islamique", "I"}, {"Israélite", "J"},
    {"Orthodoxe", "O"}, {"Protestant", "P"}, {"E.P.A.", "E"},     {"CPC", "D"}};

template <std::size_t N> void RemplitChoixInscription(QComboBox *combo, const TChoixCode (&choix)[N])
{
    combo->clear();
    for (const TChoixCode &c : choix)
        combo->addItem(QString::fromUtf8(c.texte), QString::fromUtf8(c.code));
}

QString CodeChoisiInscription(const QComboBox *combo)
{
    return combo->currentIndex() < 0 ? QString() : combo->currentData().toString();
}

// The row of a stored code; the empty row when the list lacks it.
void ChoisitCodeInscription(QComboBox *combo, const QString &code)
{
    const int i = combo->findData(code);
    combo->setCurrentIndex(i < 0 ? 0 : i);
}

QString TexteDateInscription(TDateTime date)
{
    return date.ToDate().toString(QStringLiteral("dd/MM/yyyy"));
}

} // namespace

TDateTime DateInscriptionAuChoix(bool anneeProchaine, int annee, TDateTime picker, TDateTime maintenant)
{
    if (anneeProchaine) {
        const TDateTime rentree = TDateTime::EncodeDate(annee + 1, 9, 1);
        return picker < rentree ? rentree : picker;
    }
    return picker >= TDateTime::EncodeDate(annee, 9, 10) ? maintenant : TDateTime::EncodeDate(annee, 9, 1);
}

bool DateInscriptionRetenue(bool anneeProchaine, int annee, TDateTime &date)
{
    const TDateTime jour = DateOnly(date);
    if (anneeProchaine) {
        const TDateTime rentree = TDateTime::EncodeDate(annee + 1, 9, 1);
        if (jour < rentree)
            date = rentree;
        return DateOnly(date) <= TDateTime::EncodeDate(annee + 2, 6, 30);
    }
    return jour >= TDateTime::EncodeDate(annee, 9, 1) && jour <= TDateTime::EncodeDate(annee + 1, 6, 30);
}

TWizInscription::TWizInscription(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("WizInscription"));
    setWindowTitle(QStringLiteral("Fiche d'inscription"));
    ConstruitPages();
    RegisterMessageReceiver(this);
}

TWizInscription::~TWizInscription()
{
    // The passage's years are freed with its page; the active year here.
    UnregisterMessageReceiver(this);
}

void TWizInscription::ConstruitPages()
{
    auto *racine = new QVBoxLayout(this);
    racine->setContentsMargins(0, 0, 0, 0);
    wmWizard1 = new TWizardPages(this);
    wmWizard1->setObjectName(QStringLiteral("wmWizard1"));
    racine->addWidget(wmWizard1);

    // Controls are direct children of their page, in the order the checks
    // walk them.
    int ligne = 0;
    QGridLayout *grille = nullptr;
    auto nouvellePage = [&](TWizardPage *page) {
        grille = new QGridLayout(page);
        grille->setColumnStretch(1, 1);
        ligne = 0;
    };
    auto etiquette = [&](QWidget *page, const QString &texte) {
        auto *l = new QLabel(texte, page);
        grille->addWidget(l, ligne, 0);
        return l;
    };
    auto edit = [&](QWidget *page, const char *nom, const QString &texte) {
        etiquette(page, texte);
        auto *e = new QLineEdit(page);
        e->setObjectName(QLatin1String(nom));
        grille->addWidget(e, ligne++, 1);
        return e;
    };
    auto combo = [&](QWidget *page, const char *nom, const QString &texte, bool editable = false) {
        etiquette(page, texte);
        auto *c = new QComboBox(page);
        c->setObjectName(QLatin1String(nom));
        c->setEditable(editable);
        grille->addWidget(c, ligne++, 1);
        return c;
    };
    auto titre = [&](QWidget *page, const QString &texte) {
        auto *l = new QLabel(texte, page);
        QFont f = l->font();
        f.setBold(true);
        l->setFont(f);
        grille->addWidget(l, ligne++, 0, 1, 2);
    };

    wpMenu = wmWizard1->AddPage(QStringLiteral("wpMenu"), QStringLiteral("Fiche d'inscription"),
                                QStringLiteral("Choisissez l'action que vous souhaitez effectuer."));
    nouvellePage(wpMenu);
    titre(wpMenu, QStringLiteral("Choisissez l'opération que vous désirez effectuer:"));
    auto radio = [&](const char *nom, const QString &texte) {
        auto *r = new QRadioButton(texte, wpMenu);
        r->setObjectName(QLatin1String(nom));
        grille->addWidget(r, ligne++, 0, 1, 2);
        return r;
    };
    rbInscriptionCours =
        radio("rbInscriptionCours", QStringLiteral("Inscription pour l'année scolaire en cours"));
    rbInscriptionProchaine =
        radio("rbInscriptionProchaine", QStringLiteral("Inscription pour l'année scolaire prochaine"));
    rbModification = radio("rbModification",
                           QStringLiteral("Modifier les informations d'inscription de l'élève sélectionné"));
    rbPassage = radio("rbPassage", QStringLiteral("Passage des élèves à l'année scolaire suivante"));
    rbCloturer = radio("rbCloturer", QStringLiteral("Clôturer l'année scolaire active"));
    grille->setRowStretch(ligne, 1);
    wpMenu->NextEnabled = false;
    wpMenu->OnShow = [this](bool) { wpMenuShow(); };
    connect(rbInscriptionCours, &QRadioButton::clicked, this,
            [this] { rbInscriptionProchaineClick(rbInscriptionCours); });
    connect(rbInscriptionProchaine, &QRadioButton::clicked, this,
            [this] { rbInscriptionProchaineClick(rbInscriptionProchaine); });
    connect(rbModification, &QRadioButton::clicked, this, [this] { rbModificationClick(); });
    connect(rbPassage, &QRadioButton::clicked, this, [this] { rbPassageClick(); });
    connect(rbCloturer, &QRadioButton::clicked, this, [this] { rbCloturerClick(); });

    wpDonneeGenerale = wmWizard1->AddPage(
        QStringLiteral("wpDonneeGenerale"), QStringLiteral("Données Générales"),
        QStringLiteral("Informations obligatoires nécessaires à l'identification d'un élève."));
    nouvellePage(wpDonneeGenerale);
    edNom = edit(wpDonneeGenerale, "edNom", QStringLiteral("Nom de l'élève:"));
    edPrenom = edit(wpDonneeGenerale, "edPrenom", QStringLiteral("Prénom de l'élève:"));
    lblMatricule = etiquette(wpDonneeGenerale, QStringLiteral("Matricule:"));
    edMatricule = new QLineEdit(wpDonneeGenerale);
    edMatricule->setObjectName(QStringLiteral("edMatricule"));
    edMatricule->setReadOnly(true);
    edMatricule->setToolTip(QStringLiteral("Modifiable uniquement par le programme : le matricule est attribué à "
                                           "l'enregistrement de l'inscription"));
    grille->addWidget(edMatricule, ligne++, 1);
    edNumNational = edit(wpDonneeGenerale, "edNumNational", QStringLiteral("Numéro National:"));
    cmbSexe = combo(wpDonneeGenerale, "cmbSexe", QStringLiteral("Sexe:"));
    cmbNationalite = combo(wpDonneeGenerale, "cmbNationalite", QStringLiteral("Nationalité:"));
    edDateNaissance = edit(wpDonneeGenerale, "edDateNaissance", QStringLiteral("Date de Naissance:"));
    edDateNaissance->setPlaceholderText(QStringLiteral("jj/mm/aaaa"));
    titre(wpDonneeGenerale, QStringLiteral("Lieu de Naissance:"));
    edLocaliteNais = edit(wpDonneeGenerale, "edLocaliteNais", QStringLiteral("- Localité:"));
    cmbPaysNais = combo(wpDonneeGenerale, "cmbPaysNais", QStringLiteral("- Pays :"));
    grille->setRowStretch(ligne, 1);
    wpDonneeGenerale->OnShow = [this](bool enAvant) { wpDonneeGeneraleShow(enAvant); };
    wpDonneeGenerale->OnCanHide = [this](bool enAvant) { return wpDonneeGeneraleCanHide(enAvant); };

    wpDomicileLegal = wmWizard1->AddPage(QStringLiteral("wpDomicileLegal"), QStringLiteral("Domicile"),
                                         QStringLiteral("Informations relatives au domicile de l'élève."));
    nouvellePage(wpDomicileLegal);
    titre(wpDomicileLegal, QStringLiteral("Domicile Légal:"));
    edRue = edit(wpDomicileLegal, "edRue", QStringLiteral("Rue:"));
    edNumero = edit(wpDomicileLegal, "edNumero", QStringLiteral("Numéro:"));
    edBoite = edit(wpDomicileLegal, "edBoite", QStringLiteral("Boîte:"));
    edCP = edit(wpDomicileLegal, "edCP", QStringLiteral("Code Postal:"));
    edLocalite = edit(wpDomicileLegal, "edLocalite", QStringLiteral("Localité:"));
    cmbPays = combo(wpDomicileLegal, "cmbPays", QStringLiteral("Pays :"));
    grille->setRowStretch(ligne, 1);
    wpDomicileLegal->OnCanHide = [this](bool enAvant) { return wpDomicileLegalCanHide(enAvant); };

    wpResponsable =
        wmWizard1->AddPage(QStringLiteral("wpResponsable"), QStringLiteral("Responsables (1/2)"),
                           QStringLiteral("Informations relatives aux personnes responsables de l'élève"));
    nouvellePage(wpResponsable);
    titre(wpResponsable, QStringLiteral("Responsable 1:"));
    edNomResp1 = edit(wpResponsable, "edNomResp1", QStringLiteral("Nom:"));
    edPrenomResp1 = edit(wpResponsable, "edPrenomResp1", QStringLiteral("Prenom:"));
    edTelPrivResp1 = edit(wpResponsable, "edTelPrivResp1", QStringLiteral("Téléphone privé:"));
    edTelBurResp1 = edit(wpResponsable, "edTelBurResp1", QStringLiteral("Tél. bureau:"));
    cmbQualite = combo(wpResponsable, "cmbQualite", QStringLiteral("Qualité:"), true);
    grille->setRowStretch(ligne, 1);

    wpEtudePrecedente =
        wmWizard1->AddPage(QStringLiteral("wpEtudePrecedente"), QStringLiteral("Etudes précédentes"),
                           QStringLiteral("Informations relatives à l'année d'étude précédente"));
    nouvellePage(wpEtudePrecedente);
    edEcolePrecedent =
        edit(wpEtudePrecedente, "edEcolePrecedent", QStringLiteral("Etablissement Fréquenté:"));
    edNiveauPrecedent = edit(wpEtudePrecedente, "edNiveauPrecedent", QStringLiteral("Niveau Précédent:"));
    edTypeEnseignementPrecedent =
        edit(wpEtudePrecedente, "edTypeEnseignementPrecedent", QStringLiteral("Type d'enseignement:"));
    edAnneeEtudePrecedente =
        edit(wpEtudePrecedente, "edAnneeEtudePrecedente", QStringLiteral("Année d'étude précédente:"));
    // Shown from the previous study, never written from here.
    for (QLineEdit *e : {edNiveauPrecedent, edTypeEnseignementPrecedent, edAnneeEtudePrecedente}) {
        e->setEnabled(false);
        e->setReadOnly(true);
    }
    grille->setRowStretch(ligne, 1);

    wpEtudeEnCours =
        wmWizard1->AddPage(QStringLiteral("wpEtudeEnCours"), QStringLiteral("Etudes en cours"),
                           QStringLiteral("Informations relatives à l'année d'étude qui sera suivie"));
    nouvellePage(wpEtudeEnCours);
    cmbimplantation = combo(wpEtudeEnCours, "cmbimplantation", QStringLiteral("Implantation:"));
    cmbCodeClasse = combo(wpEtudeEnCours, "cmbCodeClasse", QStringLiteral("Code Classe:"));
    edSousClasse = edit(wpEtudeEnCours, "edSousClasse", QStringLiteral("Sous classe:"));
    cmbCodeGrille = combo(wpEtudeEnCours, "cmbCodeGrille", QStringLiteral("Code Grille:"), true);
    lblDateInscription = etiquette(wpEtudeEnCours, QStringLiteral("Date d'inscription:"));
    dtInscription = new QDateTimeEdit(wpEtudeEnCours);
    dtInscription->setObjectName(QStringLiteral("dtInscription"));
    dtInscription->setCalendarPopup(true);
    dtInscription->setDisplayFormat(QStringLiteral("dd/MM/yyyy"));
    grille->addWidget(dtInscription, ligne++, 1);
    titre(wpEtudeEnCours, QStringLiteral("Langues Modernes:"));
    cmbLM1 = combo(wpEtudeEnCours, "cmbLM1", QStringLiteral("LM I:"));
    cmbLM2 = combo(wpEtudeEnCours, "cmbLM2", QStringLiteral("LM II:"));
    cmbLM3 = combo(wpEtudeEnCours, "cmbLM3", QStringLiteral("LM III:"));
    cmbReligion = combo(wpEtudeEnCours, "cmbReligion", QStringLiteral("Choix Philosophiques:"));
    grille->setRowStretch(ligne, 1);
    wpEtudeEnCours->FinishVisible = true;
    connect(cmbCodeClasse, &QComboBox::currentIndexChanged, this, [this] { cmbCodeClasseChange(); });
    cmbCodeClasse->installEventFilter(this);
    cmbCodeGrille->installEventFilter(this);
    cmbCodeGrille->lineEdit()->installEventFilter(this);
    connect(edSousClasse, &QLineEdit::textEdited, this, [this](const QString &t) {
        if (t != t.toUpper())
            edSousClasse->setText(t.toUpper());
    });

    LieAColonne(edNom, QStringLiteral("ELEVES"), QStringLiteral("NOM"));
    LieAColonne(edPrenom, QStringLiteral("ELEVES"), QStringLiteral("PRENOM"));
    // The national register number has 11 digits; the column also holds
    // foreign numbers.
    LieAColonne(edNumNational, QStringLiteral("ELEVES"), QStringLiteral("NISS"), 11);
    LieAColonne(edLocaliteNais, QStringLiteral("ELEVES"), QStringLiteral("LIEU_NAISSANCE"));
    LieAColonne(edRue, QStringLiteral("ADRESSE"), QStringLiteral("ADRESSE"));
    LieAColonne(edNumero, QStringLiteral("ADRESSE"), QStringLiteral("NUMERO"));
    LieAColonne(edBoite, QStringLiteral("ADRESSE"), QStringLiteral("NUM_BOITE"));
    LieAColonne(edCP, QStringLiteral("ADRESSE"), QStringLiteral("CODE_POSTAL2"));
    LieAColonne(edLocalite, QStringLiteral("ADRESSE"), QStringLiteral("LOCALITE"));
    LieAColonne(edNomResp1, QStringLiteral("ADRESSE"), QStringLiteral("NOM_RESP"));
    LieAColonne(edPrenomResp1, QStringLiteral("ADRESSE"), QStringLiteral("PRENOM_RESP"));
    LieAColonne(edTelPrivResp1, QStringLiteral("ADRESSE"), QStringLiteral("TEL_DOMICILE"));
    LieAColonne(edTelBurResp1, QStringLiteral("ADRESSE"), QStringLiteral("TEL_BUREAU"));
    LieAColonne(cmbQualite, QStringLiteral("ADRESSE"), QStringLiteral("QUALITE_RESP"));
    LieAColonne(edEcolePrecedent, QStringLiteral("ETUDES"), QStringLiteral("ANCIENNE_ECOLE"));
    LieAColonne(edSousClasse, QStringLiteral("ETUDES"), QStringLiteral("SOUS_CLASSE"));
    LieAColonne(cmbCodeGrille, QStringLiteral("ETUDES"), QStringLiteral("GRILLE_CODE"));

    wpPassage = wmWizard1->AddPage(QStringLiteral("wpPassage"), QStringLiteral("Passage des élèves"),
                                   QStringLiteral("Passage des élèves à l'année scolaire suivante"));
    wpPassage->FinishVisible = true;
    auto *passage = new QVBoxLayout(wpPassage);
    pagePassage = new TPagePassage(wpPassage);
    passage->addWidget(pagePassage);
    wpPassage->OnShow = [this](bool) { pagePassage->Prepare(m_anneeAffichee); };

    wmCloture = wmWizard1->AddPage(QStringLiteral("wmCloture"), QStringLiteral("Clôture de l'année scolaire"),
                                   QStringLiteral("Clôturer l'année scolaire active"));
    wmCloture->FinishVisible = true;
    auto *cloture = new QVBoxLayout(wmCloture);
    pageCloture = new TPageCloture(wmCloture);
    cloture->addWidget(pageCloture);

    const QString menu = QStringLiteral("wpMenu");
    wmWizard1->AddRoute(QStringLiteral("Route1"),
                        {menu, QStringLiteral("wpDonneeGenerale"), QStringLiteral("wpDomicileLegal"),
                         QStringLiteral("wpResponsable"), QStringLiteral("wpEtudePrecedente"),
                         QStringLiteral("wpEtudeEnCours")});
    wmWizard1->AddRoute(QStringLiteral("Route2"), {menu, QStringLiteral("wpPassage")});
    wmWizard1->AddRoute(QStringLiteral("Route3"), {menu, QStringLiteral("wmCloture")});
    wmWizard1->AddRoute(QStringLiteral("Route4"),
                        {menu, QStringLiteral("wpDonneeGenerale"), QStringLiteral("wpEtudeEnCours")});
    wmWizard1->OnFinish = [this] { wmWizard1Finish(); };
    wmWizard1->OnCancel = [this] { wmWizard1Cancel(); };

    // Required until pre-enrolment paints some white.
    for (QWidget *w : std::initializer_list<QWidget *>{edNom, edPrenom, edMatricule, cmbSexe, edDateNaissance,
                                                       edLocaliteNais, cmbPaysNais, cmbNationalite, edRue,
                                                       edNumero, edCP, edLocalite, cmbimplantation,
                                                       cmbCodeClasse, edSousClasse, cmbCodeGrille})
        SetControlColour(w, RequiredColour());
}

bool TWizInscription::ModePreInscription() const
{
    return GlobalParams.MD_PREINSC;
}

bool TWizInscription::OperationInscription() const
{
    return rbInscriptionCours->isChecked() || rbInscriptionProchaine->isChecked();
}

void TWizInscription::SetMode(int annee)
{
    m_anneeAffichee = annee;
}

void TWizInscription::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (!m_ecole)
        FormShow();
}

void TWizInscription::FormShow()
{
    m_ecole = std::make_unique<TEcole>(QStringLiteral("0"), GlobalParams.ANNEE, QString(), false, TDateTime(),
                                       std::nullopt, false);
    RemplitListes();
    EffacePages();
    dtInscription->setDateTime(Clock::Now().ToDateTime());

    const bool pre = ModePreInscription();
    rbInscriptionCours->setVisible(!pre);
    rbCloturer->setVisible(!pre);
    rbPassage->setVisible(!pre);
    lblDateInscription->setVisible(!pre);
    dtInscription->setVisible(!pre);
    lblMatricule->setVisible(!pre);
    edMatricule->setVisible(!pre);
    const QColor facultatif = pre ? QColor(Qt::white) : RequiredColour();
    for (QWidget *w : std::initializer_list<QWidget *>{edMatricule, cmbNationalite, edDateNaissance,
                                                       edLocaliteNais, cmbPaysNais, edRue, edNumero,
                                                       edLocalite, edCP, cmbimplantation, edSousClasse})
        SetControlColour(w, facultatif);
    wmWizard1->ShowPage(QStringLiteral("wpMenu"));
}

void TWizInscription::RemplitListes()
{
    for (QComboBox *c : {cmbPaysNais, cmbNationalite, cmbPays}) {
        FillCountryCombo(c);
        const QStringList &codes = CodesPaysInscription();
        for (int i = 0; i < c->count() && i < codes.size(); ++i)
            c->setItemData(i, codes.at(i));
    }
    RemplitChoixInscription(cmbSexe, kSexesInscription);
    for (QComboBox *c : {cmbLM1, cmbLM2, cmbLM3})
        RemplitChoixInscription(c, kLanguesInscription);
    RemplitChoixInscription(cmbReligion, kReligionsInscription);
    cmbQualite->clear();
    cmbQualite->addItems({QString(), QStringLiteral("Père"), QStringLiteral("Mère"), QStringLiteral("Tuteur"),
                          QStringLiteral("Tutrice")});

    cmbimplantation->clear();
    if (m_ecole->Implantations)
        for (int i = 0; i < m_ecole->Implantations->Count(); ++i) {
            TImplantation *site = m_ecole->Implantations->GetItem(i);
            cmbimplantation->addItem(site->GetDisplayName(), QVariant::fromValue<void *>(site));
        }
    if (cmbimplantation->count() == 0)
        cmbimplantation->addItem(QStringLiteral("A"), QVariant::fromValue<void *>(nullptr));
    cmbimplantation->setCurrentIndex(0);

    cmbCodeClasse->clear();
    TQuery &classes = DataModule1->TBLCLASSE;
    if (!classes.Active())
        classes.Open();
    QStringList codes;
    for (classes.First(); !classes.Eof(); classes.Next())
        codes << classes.FieldByName(QStringLiteral("CLASSE_CODE")).AsString();
    codes.sort();
    codes.removeDuplicates();
    cmbCodeClasse->addItems(codes);
    cmbCodeClasse->setCurrentIndex(-1);
}

void TWizInscription::EffacePages()
{
    m_eleveId = -1;
    m_eleveAnnee = 0;
    for (QLineEdit *e : {edNom,
                         edPrenom,
                         edMatricule,
                         edNumNational,
                         edDateNaissance,
                         edLocaliteNais,
                         edRue,
                         edNumero,
                         edBoite,
                         edCP,
                         edLocalite,
                         edNomResp1,
                         edPrenomResp1,
                         edTelPrivResp1,
                         edTelBurResp1,
                         edEcolePrecedent,
                         edNiveauPrecedent,
                         edTypeEnseignementPrecedent,
                         edAnneeEtudePrecedente,
                         edSousClasse})
        e->clear();
    cmbSexe->setCurrentIndex(0);
    const int pays = ModePreInscription() ? 0 : kLigneBelgique;
    for (QComboBox *c : {cmbNationalite, cmbPaysNais, cmbPays})
        c->setCurrentIndex(c->count() > pays ? pays : 0);
    cmbQualite->setCurrentIndex(0);
    cmbimplantation->setCurrentIndex(cmbimplantation->count() ? 0 : -1);
    cmbCodeClasse->setCurrentIndex(-1);
    cmbCodeGrille->clear();
    cmbCodeGrille->setEditText(QString());
    for (QComboBox *c : {cmbLM1, cmbLM2, cmbLM3, cmbReligion})
        c->setCurrentIndex(0);
}

void TWizInscription::wpMenuShow()
{
    const int annee = GlobalParams.ANNEE;
    rbCloturer->setText(QStringLiteral("Clôturer l'année scolaire ") + QString::number(annee) +
                        QLatin1Char('-') + QString::number(annee + 1));
    rbInscriptionProchaine->setText(QStringLiteral("Inscription pour l'année scolaire ") +
                                    QString::number(annee + 1) + QStringLiteral(" - ") +
                                    QString::number(annee + 2));
    wpMenu->NextEnabled = rbInscriptionCours->isChecked() || rbInscriptionProchaine->isChecked() ||
                          rbModification->isChecked() || rbPassage->isChecked() || rbCloturer->isChecked();
}

void TWizInscription::EnvoieAnneeChangee(int annee)
{
    // The bus reaches this window too: it is told to ignore its own.
    m_envoiEnCours = true;
    const auto fin = qScopeGuard([this] { m_envoiEnCours = false; });
    TWindowMessage m(MSG_ANNEE_CHANGEE, annee);
    SendToAllWindows(m);
}

void TWizInscription::rbInscriptionProchaineClick(QRadioButton *choix)
{
    choix->setChecked(true);
    wmWizard1->SetRoute(ModePreInscription() ? QStringLiteral("Route4") : QStringLiteral("Route1"));
    wpMenu->NextEnabled = true;
    wmWizard1->UpdateButtons();
    EffacePages();
    const bool prochaine = choix == rbInscriptionProchaine;
    const int annee = GlobalParams.ANNEE;
    const TDateTime picker = TDateTime::FromDateTime(dtInscription->dateTime());
    dtInscription->setDateTime(DateInscriptionAuChoix(prochaine, annee, picker, Clock::Now()).ToDateTime());
    EnvoieAnneeChangee(prochaine ? annee + 1 : annee);
}

void TWizInscription::rbModificationClick()
{
    rbModification->setChecked(true);
    wmWizard1->SetRoute(ModePreInscription() ? QStringLiteral("Route4") : QStringLiteral("Route1"));
    wpMenu->NextEnabled = true;
    wmWizard1->UpdateButtons();
    EffacePages();
    // The main window announces its selected pupil again (6024).
    if (TFrmMain *main = TFrmMain::Instance())
        main->ReplaySelection();
}

void TWizInscription::rbPassageClick()
{
    rbPassage->setChecked(true);
    wmWizard1->SetRoute(QStringLiteral("Route2"));
    wpMenu->NextEnabled = true;
    wmWizard1->UpdateButtons();
}

void TWizInscription::rbCloturerClick()
{
    rbCloturer->setChecked(true);
    wmWizard1->SetRoute(QStringLiteral("Route3"));
    wpMenu->NextEnabled = true;
    wmWizard1->UpdateButtons();
}

void TWizInscription::customEvent(QEvent *event)
{
    if (event->type() == QEvent::Type(MSG_ANNEE_CHANGEE) && m_envoiEnCours)
        return;
    if (event->type() == QEvent::Type(MSG_ELEVE_SELECTIONNE)) {
        auto *m = static_cast<TWindowMessage *>(event);
        EleveSelectionne(m->WParamAs<TEleve>());
    } else if (event->type() == QEvent::Type(MSG_ARBRES_RECONSTRUITS) ||
               event->type() == QEvent::Type(MSG_CLASSE_SELECTIONNEE)) {
        // Only the identifier is kept: nothing to drop but a stale choice.
        if (!rbModification->isChecked())
            m_eleveId = -1;
    }
    QWidget::customEvent(event);
}

void TWizInscription::EleveSelectionne(TEleve *eleve)
{
    if (!eleve)
        return;
    const bool permis = !ModePreInscription() || eleve->AnneeScolaire > GlobalParams.ANNEE;
    if (!permis && rbModification->isChecked()) {
        // Leaving a checked button of an exclusive group needs the group off.
        rbModification->setAutoExclusive(false);
        rbModification->setChecked(false);
        rbModification->setAutoExclusive(true);
        wpMenuShow();
        wmWizard1->UpdateButtons();
    }
    rbModification->setEnabled(permis);
    m_eleveId = -1;
    if (rbModification->isChecked()) {
        EffacePages();
        // The pupil object belongs to the main window's year: read now.
        const QString matricule = eleve->GetMatricule();
        edNom->setText(eleve->NOM);
        edPrenom->setText(eleve->PRENOM);
        edMatricule->setText(matricule);
        edDateNaissance->setText(
            eleve->NAISSANCE_DATE.IsZero() ? QString() : TexteDateInscription(eleve->NAISSANCE_DATE));
        const tAdresseEleve a = eleve->GetAdresse();
        edRue->setText(a.ADRESSE);
        edNumero->setText(a.NUMERO);
        edBoite->setText(a.NUM_BOITE);
        edCP->setText(a.CODE_POSTAL);
        edLocalite->setText(a.LOCALITE);
        ChoisitPays(cmbPays, a.CODE_PAYS);
        edNomResp1->setText(a.NomDestinataire);
        edPrenomResp1->setText(a.PrenomDestinataire);
        const int qualite = cmbQualite->findText(a.QUALITE_RESP);
        if (qualite >= 0)
            cmbQualite->setCurrentIndex(qualite);
        else
            cmbQualite->setEditText(a.QUALITE_RESP);
        edTelPrivResp1->setText(a.TEL_DOMICILE);
        edTelBurResp1->setText(a.TEL_BUREAU);

        const tEtudeEleve etude = eleve->GetEtude();
        if (!etude.INSCRIPTION_DATE.IsZero())
            dtInscription->setDateTime(etude.INSCRIPTION_DATE.ToDateTime());
        cmbCodeClasse->setCurrentIndex(cmbCodeClasse->findText(etude.CLASSE_CODE));
        const int g = cmbCodeGrille->findText(etude.GRILLE_CODE);
        cmbCodeGrille->setCurrentIndex(g);
        if (g < 0)
            cmbCodeGrille->setEditText(QString());
        edEcolePrecedent->setText(etude.ANCIENNE_ECOLE);
        edSousClasse->setText(etude.SOUS_CLASSE.trimmed());
        ChoisitCodeInscription(cmbLM1, etude.CODE_LANGUE);
        ChoisitCodeInscription(cmbLM2, etude.CODE_LANGUE_2);
        ChoisitCodeInscription(cmbLM3, etude.CODE_LANGUE_3);
        ChoisitCodeInscription(cmbReligion, etude.CODE_RELIGION);
        int site = 0;
        for (int i = 0; i < cmbimplantation->count(); ++i) {
            auto *s = static_cast<TImplantation *>(cmbimplantation->itemData(i).value<void *>());
            if (s && s->CODE_IMPLANTATION == etude.CODE_IMPLANTATION)
                site = i;
        }
        cmbimplantation->setCurrentIndex(site);

        const tInfoEleve info = eleve->GetInfo();
        edNumNational->setText(info.NISS);
        ChoisitCodeInscription(cmbSexe,
                               info.SEXE_TYPE == QLatin1String("G") ? QStringLiteral("M") : info.SEXE_TYPE);
        ChoisitPays(cmbNationalite, info.CODE_NATIONALITE);
        edLocaliteNais->setText(info.LIEU_NAISSANCE);
        ChoisitPays(cmbPaysNais, info.CODE_PAYS_NAIS);
        m_eleveId = eleve->ELEVE_ID;
        m_eleveAnnee = eleve->AnneeScolaire;
    }
}

QString TWizInscription::CodePays(const QComboBox *combo) const
{
    return CodeChoisiInscription(combo);
}

void TWizInscription::ChoisitPays(QComboBox *combo, const QString &code) const
{
    ChoisitCodeInscription(combo, code);
}

void TWizInscription::wpDonneeGeneraleShow(bool enAvant)
{
    if (!enAvant)
        return;
    if (rbInscriptionCours->isChecked())
        edMatricule->setText(m_ecole->GetNouveauMatricule(GlobalParams.ANNEE));
    else if (rbInscriptionProchaine->isChecked())
        edMatricule->setText(m_ecole->GetNouveauMatricule(GlobalParams.ANNEE + 1));
}

bool TWizInscription::wpDonneeGeneraleCanHide(bool enAvant)
{
    if (!enAvant)
        return true;
    if (!EleveAModifierChoisi())
        return false;
    if (!CheckRequiredControls(wpDonneeGenerale))
        return false;
    // The lookup folds the case itself.
    TEleve *homonyme = m_ecole->GetEleveByNomPrenom(edNom->text().trimmed(), edPrenom->text().trimmed());
    if (homonyme && homonyme->ELEVE_ID == m_eleveId)
        homonyme = nullptr;
    if (!homonyme)
        return true;
    TDateTime naissance;
    if (!edDateNaissance->text().trimmed().isEmpty() || !homonyme->NAISSANCE_DATE.IsZero()) {
        naissance = StrToDateDefault(edDateNaissance->text().trimmed(), TDateTime());
        if (naissance.IsZero() && !edDateNaissance->text().trimmed().isEmpty()) {
            ShowError(QStringLiteral("'") + edDateNaissance->text() +
                      QStringLiteral("' n'est pas une date correcte"));
            edDateNaissance->setFocus();
            return false;
        }
    }
    if (DateOnly(naissance) != DateOnly(homonyme->NAISSANCE_DATE))
        return true;
    return AskWarning(
        QStringLiteral("Un élève possédant les mêmes nom, prénom et date de naissance existe déjà "
                       "dans QUIO") +
        CRLF + QStringLiteral("Souhaitez-vous poursuivre l'inscription ?"));
}

bool TWizInscription::EleveAModifierChoisi() const
{
    // Never a new pupil reported as modified.
    if (!rbModification->isChecked() || m_eleveId >= 1)
        return true;
    ShowWarning(QStringLiteral("Aucun élève n'est sélectionné dans l'arbre : choisissez l'élève à modifier "
                               "dans la fenêtre principale. Rien n'a été enregistré."));
    return false;
}

bool TWizInscription::wpDomicileLegalCanHide(bool enAvant)
{
    return !enAvant || CheckRequiredControls(wpDomicileLegal);
}

void TWizInscription::cmbCodeClasseChange()
{
    const QString classe = cmbCodeClasse->currentText();
    cmbCodeGrille->clear();
    TQuery &grilles = DataModule1->TBLGRILLE;
    if (!grilles.Active())
        grilles.Open();
    for (grilles.First(); !grilles.Eof(); grilles.Next())
        if (grilles.FieldByName(QStringLiteral("CLASSE_CODE")).AsString() == classe)
            cmbCodeGrille->addItem(grilles.FieldByName(QStringLiteral("GRILLE_CODE")).AsString());
    cmbCodeGrille->setCurrentIndex(-1);
    cmbCodeGrille->setEditText(QString());
}

void TWizInscription::cmbCodeClasseExit()
{
    // A drop-down list: only its own codes, already upper-case.
    const QString code = cmbCodeClasse->currentText().toUpper();
    const int i = cmbCodeClasse->findText(code);
    if (i != cmbCodeClasse->currentIndex())
        cmbCodeClasse->setCurrentIndex(i);
}

void TWizInscription::cmbCodeGrilleExit()
{
    const QString grille = cmbCodeGrille->currentText().toUpper();
    cmbCodeGrille->setEditText(grille);
    const QString classe = cmbCodeClasse->currentText();
    if (classe.trimmed().isEmpty() || grille.trimmed().isEmpty() || cmbCodeGrille->findText(grille) >= 0)
        return;
    if (!AskConfirmation(QStringLiteral("Souhaitez-vous créer ce nouveau code grille ?")))
        return;
    TQuery &grilles = DataModule1->TBLGRILLE;
    if (!grilles.Active())
        grilles.Open();
    try {
        grilles.Append();
        grilles.FieldByName(QStringLiteral("CLASSE_CODE")).SetAsString(classe);
        grilles.FieldByName(QStringLiteral("GRILLE_CODE")).SetAsString(grille);
        grilles.Post();
    } catch (const EAbort &) {
        grilles.Cancel();
        return;
    } catch (const Exception &e) {
        grilles.Cancel();
        if (!DataModule1->ShowDuplicateKeyError(e.Message()))
            ShowError(e.Message());
        return;
    }
    cmbCodeClasseChange();
    cmbCodeGrille->setCurrentIndex(cmbCodeGrille->findText(grille));
}

bool TWizInscription::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::FocusOut) {
        if (watched == cmbCodeClasse)
            cmbCodeClasseExit();
        else if (watched == cmbCodeGrille || watched == cmbCodeGrille->lineEdit()) {
            if (!cmbCodeGrille->hasFocus() && !cmbCodeGrille->view()->isVisible())
                cmbCodeGrilleExit();
        }
    }
    return QWidget::eventFilter(watched, event);
}

void TWizInscription::RetourMenu()
{
    EffacePages();
    wmWizard1->ShowPage(QStringLiteral("wpMenu"));
}

void TWizInscription::wmWizard1Finish()
{
    if (rbPassage->isChecked()) {
        if (pagePassage->Transfere())
            RetourMenu();
        return;
    }
    if (rbCloturer->isChecked()) {
        if (pageCloture->Cloture())
            RetourMenu();
        return;
    }
    if (OperationInscription()) {
        TDateTime date = TDateTime::FromDateTime(dtInscription->dateTime());
        if (!DateInscriptionRetenue(rbInscriptionProchaine->isChecked(), GlobalParams.ANNEE, date)) {
            ShowWarning(QStringLiteral("La date d'inscription est incorrecte"));
            return;
        }
        dtInscription->setDateTime(date.ToDateTime());
    }
    if (!OperationInscription() && !rbModification->isChecked()) {
        ShowWarning(
            QStringLiteral("Aucune opération n'est choisie : revenez à la première page de l'assistant. "
                           "Rien n'a été enregistré."));
        return;
    }
    if (!EleveAModifierChoisi())
        return;
    if (!CheckRequiredControls(wpEtudeEnCours))
        return;
    SauverClick();
}

bool TWizInscription::SauverClick()
{
    try {
        Sauve();
    } catch (const Exception &e) {
        ShowError(QStringLiteral("Une erreur s'est produite pendant l'enregistrement de cet élève.") + CRLF +
                  QStringLiteral("Détail : ") + e.Message());
        return false;
    }
    return true;
}

void TWizInscription::Sauve()
{
    const bool modification = rbModification->isChecked();
    const bool pre = ModePreInscription();
    const QString texteNaissance = edDateNaissance->text().trimmed();
    TDateTime naissance;
    if (!texteNaissance.isEmpty()) {
        naissance = StrToDateDefault(texteNaissance, TDateTime());
        if (naissance.IsZero())
            throw EConvertError(QStringLiteral("'") + texteNaissance +
                                QStringLiteral("' n'est pas une date correcte"));
    }
    auto *site = static_cast<TImplantation *>(cmbimplantation->currentData().value<void *>());
    const QString codeSite = site ? site->CODE_IMPLANTATION : cmbimplantation->currentText();
    const TDateTime inscription = TDateTime::FromDateTime(dtInscription->dateTime());
    // The study row belongs to the year of the operation: the next one for
    // a next-year or a pre-enrolment, the pupil's own for a modification.
    int anneeEtudes = GlobalParams.ANNEE;
    if (pre || rbInscriptionProchaine->isChecked())
        anneeEtudes = GlobalParams.ANNEE + 1;
    else if (modification && m_eleveAnnee > 0)
        anneeEtudes = m_eleveAnnee;
    std::unique_ptr<TEcole> autreAnnee;
    TEcole *etudes = m_ecole.get();
    if (anneeEtudes != m_ecole->AnneeScolaire) {
        autreAnnee = std::make_unique<TEcole>(QStringLiteral("0"), anneeEtudes, QString(), false, TDateTime(),
                                              std::nullopt, false);
        etudes = autreAnnee.get();
    }

    int id = modification ? m_eleveId : -1;
    QString matricule = edMatricule->text().trimmed();
    EcritureEleves::EnTransaction([&] {
        if (OperationInscription()) {
            // The proposal was only shown: the number is drawn now, in the
            // save's transaction, so that a failed save gives it back.
            const int annee = QString(QStringLiteral("20") + matricule.left(2)).toInt();
            matricule = m_ecole->GetProchainCtiId(
                matricule.size() >= 2
                    ? annee
                    : (rbInscriptionProchaine->isChecked() ? GlobalParams.ANNEE + 1 : GlobalParams.ANNEE));
            if (matricule.isEmpty())
                throw Exception(QStringLiteral("Le matricule n'a pas pu être attribué."));
        }
        id = m_ecole->SaveEleve(id, edNom->text().trimmed(), edPrenom->text().trimmed(),
                                CodeChoisiInscription(cmbSexe), edLocaliteNais->text().trimmed(),
                                CodePays(cmbPaysNais), naissance, CodePays(cmbNationalite),
                                edNumNational->text().trimmed(), matricule);
        if (id < 1)
            throw Exception(QStringLiteral("L'élève n'a pas été enregistré."));
        m_ecole->SaveAdresse(id, edRue->text().trimmed(), edNumero->text().trimmed(), edCP->text().trimmed(),
                             edLocalite->text().trimmed(), edTelPrivResp1->text().trimmed(),
                             edTelBurResp1->text().trimmed(), edNomResp1->text().trimmed(),
                             edPrenomResp1->text().trimmed(), CodePays(cmbPays),
                             cmbQualite->currentText().trimmed(), edBoite->text().trimmed(), 0);
        etudes->SaveEtudeEleve(id, cmbCodeClasse->currentText(), cmbCodeGrille->currentText().trimmed(),
                               inscription, edSousClasse->text().trimmed(),
                               CodeChoisiInscription(cmbReligion), CodeChoisiInscription(cmbLM1), codeSite,
                               CodeChoisiInscription(cmbLM2), CodeChoisiInscription(cmbLM3),
                               edEcolePrecedent->text().trimmed(), pre, 0);
        return true;
    });
    edMatricule->setText(matricule);

    if (TFrmMain *main = TFrmMain::Instance()) {
        TWindowMessage m(MSG_RECHARGER_ANNEE, id);
        QCoreApplication::sendEvent(main, &m);
    }
    ShowInfo(modification ? QStringLiteral("La modification est effectuée.")
                          : QStringLiteral("L'inscription est effective."));
    RetourMenu();
}

void TWizInscription::wmWizard1Cancel()
{
    ShowInfo(QStringLiteral("L'opération est annulée"));
    pagePassage->Oublie();
    RetourMenu();
}

void RegisterInscriptionCommand()
{
    TModuleCommand command;
    command.Module = kModuleSignaletique;
    command.ObjectName = QStringLiteral("btnInscription");
    command.Caption = QStringLiteral("Inscriptions");
    command.Visible = [](const TFrmMain &) {
        return GlobalParams.SRCINFELEV == QLatin1String("QUIO") ||
               GlobalParams.SRCINFELEV == QLatin1String("VOD");
    };
    command.Action = [](TFrmMain &main) {
        main.SetPrintButtonMode(0);
        main.DockModuleForm([](QWidget *parent) { return new TWizInscription(parent); }, 0);
        auto *form = qobject_cast<TWizInscription *>(main.DockedForm());
        if (!form)
            return;
        form->SetMode(main.Ecole()->AnneeScolaire);
        form->show();
    };
    RegisterModuleCommand(std::move(command));
}
