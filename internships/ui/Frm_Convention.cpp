/*
 * Runs the wizard that drafts an internship contract for a pupil, either a new one or an existing
 * one given by SetStage. The constructor builds the pages once; Execute then fills them from the
 * pupil's school and shows the dialog. The chosen employer steers the rest: it sets the route
 * through the pages and refills the contacts, the sectors and the place of work. Nothing is
 * written until Finish, where SaveStage rereads the fields and stores the internship, with its
 * one-off place if there is one, in a single transaction. Lists carry plain pointers to the
 * model's objects, so these must outlive the dialog's use of them.
 */
#include "internships/ui/Frm_Convention.h"

#include "core/SaveTransaction.h"
#include "core/SqlValues.h"
#include "core/base/Clock.h"
#include "core/base/DateRoutines.h"
#include "core/base/Exception.h"
#include "core/base/Messages.h"
#include "core/base/NumberRoutines.h"
#include "core/base/ui/ModalRunner.h"
#include "documents/Class_ModelesDocuments.h"
#include "internships/Class_Stages.h"
#include "internships/ReglesConvention.h"
#include "model/school/Classe_Professeurs.h"
#include "model/school/QUIOCLASSE.h"
#include "model/student/Class_Eleve.h"
#include "platform/ui/WizardPages.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCompleter>
#include <QDateEdit>
#include <QFormLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QRadioButton>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// Reverse of Donnee. The type is not checked, so T must be the one the item was filled with; an
// empty QVariant gives a null pointer.
template <typename T> T *Objet(const QVariant &v)
{
    return static_cast<T *>(v.value<void *>());
}

// Stores the bare address, without ownership. The const is dropped only because QVariant carries a
// void pointer here; readers ask for a const type again through Objet.
template <typename T> QVariant Donnee(T *objet)
{
    return QVariant::fromValue(static_cast<void *>(const_cast<std::remove_const_t<T> *>(objet)));
}

// Null when nothing is selected, which the callers use as "leave the field empty" or "keep the old
// value".
template <typename T> T *ObjetChoisi(const QComboBox *liste)
{
    const int i = liste->currentIndex();
    return i < 0 ? nullptr : Objet<T>(liste->itemData(i));
}

// Compares addresses, not contents: the object must be the very instance the list was filled with.
// A null or unknown object clears the selection.
template <typename T> void ChoisitObjet(QComboBox *liste, const T *objet)
{
    liste->setCurrentIndex(objet ? liste->findData(Donnee(objet)) : -1);
}

QComboBox *NouvelleListe(QWidget *parent)
{
    auto *liste = new QComboBox(parent);
    liste->setMinimumWidth(280);
    return liste;
}

QDateEdit *NouvelleDate(QWidget *parent)
{
    auto *date = new QDateEdit(parent);
    date->setCalendarPopup(true);
    date->setDisplayFormat(QStringLiteral("dd/MM/yyyy"));
    return date;
}

// Read-only rather than disabled, so the text can still be selected and copied; the grey base
// shows that it cannot be edited.
void Grise(QLineEdit *champ, bool lectureSeule)
{
    champ->setReadOnly(lectureSeule);
    QPalette p = champ->palette();
    p.setColor(QPalette::Base, lectureSeule ? QColor(Qt::lightGray) : QColor(Qt::white));
    champ->setPalette(p);
}

// Disabling blocks the user only. Code can still change the selection of a greyed list, as
// EtatChoixLieu does.
void GriseListe(QListWidget *liste, bool grise)
{
    liste->setEnabled(!grise);
    QPalette p = liste->palette();
    p.setColor(QPalette::Base, grise ? QColor(Qt::lightGray) : QColor(Qt::white));
    liste->setPalette(p);
}

} // namespace

TFrmConvention::TFrmConvention(QWidget *parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Rédaction du contrat de Stage"));
    resize(720, 520);
    ConstruitPages();
}

TFrmConvention::~TFrmConvention() = default;

// Creates the pages with their fields and wires the handlers that decide when a page may be left.
// The widgets are children of the dialog or of a page, so Qt deletes them. No pupil data is read
// here.
void TFrmConvention::ConstruitPages()
{
    using R = TReglesConvention;
    auto *racine = new QVBoxLayout(this);
    auto *titre = new QLabel(QStringLiteral("Contrat de stage"), this);
    QFont police = titre->font();
    police.setBold(true);
    police.setPointSize(police.pointSize() + 4);
    titre->setFont(police);
    racine->addWidget(titre);
    Wizard1 = new TWizardPages(this);
    racine->addWidget(Wizard1);

    auto etiquette = [](QWidget *parent) { return new QLabel(parent); };

    wpEntreprise = Wizard1->AddPage(R::PageEntreprise, QStringLiteral("L'entreprise d'accueil"),
                                    QStringLiteral("Quelle entreprise accueille l'élève ?"));
    {
        auto *f = new QFormLayout(wpEntreprise);
        cmbEmployeur = NouvelleListe(wpEntreprise);
        cmbEmployeur->setObjectName(QStringLiteral("cmbEmployeur"));
        // Must come before the completer() calls: a combo box that is not editable has no
        // completer and would return null.
        cmbEmployeur->setEditable(true);
        // Without this, pressing Enter on an unknown name would add an item that carries no
        // employer.
        cmbEmployeur->setInsertPolicy(QComboBox::NoInsert);
        cmbEmployeur->completer()->setCompletionMode(QCompleter::PopupCompletion);
        cmbEmployeur->completer()->setCaseSensitivity(Qt::CaseInsensitive);
        // Matches anywhere in the name, so typing a word from the middle of it is enough to find
        // the company.
        cmbEmployeur->completer()->setFilterMode(Qt::MatchContains);
        f->addRow(QStringLiteral("Nom de l'entreprise:"), cmbEmployeur);
        lblAdresse1 = etiquette(wpEntreprise);
        lblAdresse2 = etiquette(wpEntreprise);
        f->addRow(QStringLiteral("Adresse:"), lblAdresse1);
        f->addRow(QString(), lblAdresse2);
        // Each label is paired with the address of the member that will hold it, so one loop both
        // creates the label and stores it.
        const std::pair<const char *, QLabel **> lignes[] = {{"Téléphone:", &lblTelephone},
                                                             {"Fax:", &lblFax},
                                                             {"N° BCE", &lblTVA},
                                                             {"N° ONSS:", &lblONSS},
                                                             {"Comm. Paritaire:", &lblCommission},
                                                             {"Nombre Salariés:", &lblNbSalaries},
                                                             {"N° Code NACE:", &lblNACE},
                                                             {"Nombre Stagiaires:", &lblNbStagiaires},
                                                             {"Compte Bancaire:", &lblCompte},
                                                             {"Cie d'assurance:", &lblAssurance},
                                                             {"Police assurance n°:", &lblPolice}};
        for (const auto &[texte, champ] : lignes) {
            *champ = etiquette(wpEntreprise);
            f->addRow(QString::fromUtf8(texte), *champ);
        }
        // Picking from the list and typing a name are separate signals, and either can change the
        // employer. One pick may fire both; ShowEmployeur rebuilds its fields from nothing, so a
        // second run ends in the same state.
        connect(cmbEmployeur, &QComboBox::currentIndexChanged, this, [this] { ShowEmployeur(); });
        connect(cmbEmployeur, &QComboBox::editTextChanged, this, [this] { ShowEmployeur(); });
    }
    wpEntreprise->NextEnabled = false;
    // Going back is always allowed; going forward needs an employer, as the later pages are filled
    // from it.
    wpEntreprise->OnCanHide = [this](bool forward) { return !forward || EmployeurChoisi() != nullptr; };

    wpLieu = Wizard1->AddPage(R::PageLieu, QStringLiteral("Lieu de formation"),
                              QStringLiteral("Où le stage se déroule-t-il ?"));
    {
        auto *l = new QVBoxLayout(wpLieu);
        rbSiegeSocial = new QRadioButton(QStringLiteral("Le stage à lieu au siège social"), wpLieu);
        rbLieuExploitation = new QRadioButton(QStringLiteral("Choisir un lieu d'exploitation :"), wpLieu);
        lstLieux = new QListWidget(wpLieu);
        rbLieuParticulier =
            new QRadioButton(QStringLiteral("Définir un lieu particulier (ex: adresse de chantier)"), wpLieu);
        rbSiegeSocial->setChecked(true);
        GriseListe(lstLieux, true);
        l->addWidget(rbSiegeSocial);
        l->addWidget(rbLieuExploitation);
        l->addWidget(lstLieux);
        l->addWidget(rbLieuParticulier);
        // clicked comes from the user only, unlike toggled. EtatChoixLieu can thus check a button
        // in code without ChoixLieuChange running and moving the selection back to the first
        // place.
        for (QRadioButton *r : {rbSiegeSocial, rbLieuExploitation, rbLieuParticulier})
            connect(r, &QRadioButton::clicked, this, [this] { ChoixLieuChange(); });
    }
    // Coming back from a later page leaves the list and the selection as the user left them; only
    // a forward entry rebuilds them.
    wpLieu->OnShow = [this](bool forward) {
        if (forward)
            EtatChoixLieu(true);
    };

    wpAdresseLieu = Wizard1->AddPage(R::PageAdresseLieu, QStringLiteral("Adresse du lieu de formation"),
                                     QStringLiteral("L'adresse où l'élève effectuera son stage"));
    {
        auto *f = new QFormLayout(wpAdresseLieu);
        const std::pair<const char *, QLineEdit **> champs[] = {
            {"Nom:", &edLieuNom},     {"Adresse:", &edLieuRue},    {"Numéro:", &edLieuNumero},
            {"Boîte:", &edLieuBoite}, {"CP:", &edLieuCP},          {"Localité:", &edLieuLocalite},
            {"Pays:", &edLieuPays},   {"Tél.:", &edLieuTelephone}, {"Gsm:", &edLieuGsm},
            {"Fax:", &edLieuFax},     {"Mail:", &edLieuMail}};
        for (const auto &[texte, champ] : champs) {
            *champ = new QLineEdit(wpAdresseLieu);
            // Fields start closed, and only wpAdresseLieuShow opens them, for a particular place.
            Grise(*champ, true);
            f->addRow(QString::fromUtf8(texte), *champ);
        }
    }
    wpAdresseLieu->OnShow = [this](bool) { wpAdresseLieuShow(); };
    // Checks the name of a particular place while the user is still on its page. The two other
    // choices need no typed name, so both are passed as the head office. SaveStage repeats the
    // check with the full address.
    wpAdresseLieu->OnCanHide = [this](bool forward) {
        if (!forward || Wizard1->Route() != TReglesConvention::Route1)
            return true;
        const QString refus = TReglesConvention::VerifieLieuParticulier(
            rbLieuParticulier->isChecked() ? TChoixLieu::Particulier : TChoixLieu::SiegeSocial,
            TAdresseLieu{.NOM = edLieuNom->text()});
        if (refus.isEmpty())
            return true;
        ShowWarning(refus);
        return false;
    };

    wpRepresentants =
        Wizard1->AddPage(R::PageRepresentants, QStringLiteral("Les représentants de l'entrepise"),
                         QStringLiteral("Qui représente l'entreprise et qui encadre l'élève ?"));
    {
        auto *f = new QFormLayout(wpRepresentants);
        cmbRepresentant = NouvelleListe(wpRepresentants);
        lblFonctionRepresentant = etiquette(wpRepresentants);
        f->addRow(QStringLiteral("L'entreprise est représentée par:"), cmbRepresentant);
        f->addRow(QStringLiteral("Fonction:"), lblFonctionRepresentant);
        cmbTuteur = NouvelleListe(wpRepresentants);
        lblFonctionTuteur = etiquette(wpRepresentants);
        lblTelephoneTuteur = etiquette(wpRepresentants);
        lblMailTuteur = etiquette(wpRepresentants);
        f->addRow(QStringLiteral("Le tuteur de la formation en entreprise désigné:"), cmbTuteur);
        f->addRow(QStringLiteral("Fonction:"), lblFonctionTuteur);
        f->addRow(QStringLiteral("Téléphone:"), lblTelephoneTuteur);
        f->addRow(QStringLiteral("Mail::"), lblMailTuteur);
        cmbSecteur = NouvelleListe(wpRepresentants);
        f->addRow(QStringLiteral("Secteur d'activité dans lequel l'élève sera occupé :"), cmbSecteur);
        // Both lists are filled with the contacts of the same employer, and each shows the details
        // of its own selection.
        connect(cmbRepresentant, &QComboBox::currentIndexChanged, this, [this] { ShowRepresentant(); });
        connect(cmbTuteur, &QComboBox::currentIndexChanged, this, [this] { ShowTuteur(); });
    }

    wpEleve = Wizard1->AddPage(R::PageEleve, QStringLiteral("L'élève"), QStringLiteral("L'élève stagiaire"));
    {
        auto *l = new QVBoxLayout(wpEleve);
        auto *f = new QFormLayout;
        lblEleveNom = etiquette(wpEleve);
        lblEleveAdresse = etiquette(wpEleve);
        lblEleveLocalite = etiquette(wpEleve);
        lblEleveNaissance = etiquette(wpEleve);
        lblEleveNationalite = etiquette(wpEleve);
        f->addRow(QStringLiteral("Nom - Prénom :"), lblEleveNom);
        f->addRow(QStringLiteral("Adresse:"), lblEleveAdresse);
        f->addRow(QStringLiteral("Localité:"), lblEleveLocalite);
        f->addRow(QStringLiteral("Date et lieu de naissance:"), lblEleveNaissance);
        f->addRow(QStringLiteral("Nationalité:"), lblEleveNationalite);
        l->addLayout(f);
        // Kept in its own box so that AfficheEleve can hide the representative's lines in one
        // call.
        pnlRepresente = new QGroupBox(wpEleve);
        auto *r = new QFormLayout(pnlRepresente);
        lblRespNom = etiquette(pnlRepresente);
        lblRespQualite = etiquette(pnlRepresente);
        lblRespAdresse = etiquette(pnlRepresente);
        lblRespLocalite = etiquette(pnlRepresente);
        r->addRow(QStringLiteral("Réprésenté par:"), lblRespNom);
        r->addRow(QStringLiteral("Qualité:"), lblRespQualite);
        r->addRow(QStringLiteral("Adresse:"), lblRespAdresse);
        r->addRow(QStringLiteral("Localité:"), lblRespLocalite);
        l->addWidget(pnlRepresente);
        l->addStretch();
    }

    wpEcole = Wizard1->AddPage(R::PageEcole, QStringLiteral("Etablissement scolaire"),
                               QStringLiteral("Qui suit l'élève pour l'école ?"));
    {
        auto *f = new QFormLayout(wpEcole);
        cmbMaitreStage = NouvelleListe(wpEcole);
        f->addRow(QStringLiteral("Maître de stage:"), cmbMaitreStage);
    }

    wpDuree = Wizard1->AddPage(R::PageDuree, QStringLiteral("Durée de la convention"),
                               QStringLiteral("Dates et horaire du stage"));
    {
        auto *f = new QFormLayout(wpDuree);
        edDuree = new QLineEdit(wpDuree);
        edDuree->setObjectName(QStringLiteral("edDuree"));
        dtDebut = NouvelleDate(wpDuree);
        dtFin = NouvelleDate(wpDuree);
        edPeriodeEssai = new QLineEdit(wpDuree);
        edPeriodeEssai->setObjectName(QStringLiteral("edPeriodeEssai"));
        edHeuresFormation = new QLineEdit(wpDuree);
        edHeuresFormation->setObjectName(QStringLiteral("edHeuresFormation"));
        edHeuresEntreprise = new QLineEdit(wpDuree);
        edHeuresEntreprise->setObjectName(QStringLiteral("edHeuresEntreprise"));
        f->addRow(QStringLiteral("Le contrat est conclus pour une durée de :"), edDuree);
        f->addRow(QStringLiteral("Date de début:"), dtDebut);
        f->addRow(QStringLiteral("Date de fin:"), dtFin);
        f->addRow(QStringLiteral("Le contrat comporte une période d'essai de:"), edPeriodeEssai);
        f->addRow(QStringLiteral("Durée Hebdomadaire de la formation :"), edHeuresFormation);
        f->addRow(QStringLiteral("Nombre d'heures dans l'entreprise:"), edHeuresEntreprise);
    }
    // Tests the four numbers as text and keeps no result; SaveStage reads them again together with
    // the allowance, which has no check on its own page.
    wpDuree->OnCanHide = [this](bool forward) {
        if (!forward)
            return true;
        const QString refus =
            TReglesConvention::LitNombresDuree({.Duree = edDuree->text(),
                                                .PeriodeEssai = edPeriodeEssai->text(),
                                                .HeuresFormation = edHeuresFormation->text(),
                                                .HeuresEntreprise = edHeuresEntreprise->text()});
        if (refus.isEmpty())
            return true;
        ShowWarning(refus);
        return false;
    };

    wpIndemnites = Wizard1->AddPage(R::PageIndemnites, QStringLiteral("Indemnités de Formation"),
                                    QStringLiteral("L'indemnité mensuelle de l'élève"));
    {
        auto *f = new QFormLayout(wpIndemnites);
        edIndemnite = new QLineEdit(wpIndemnites);
        edIndemnite->setObjectName(QStringLiteral("edIndemnite"));
        dtPremierPaiement = NouvelleDate(wpIndemnites);
        f->addRow(QStringLiteral("Une indemnité de formation de:"), edIndemnite);
        f->addRow(QStringLiteral("à partir de la date du:"), dtPremierPaiement);
    }

    wpModele = Wizard1->AddPage(R::PageModele, QStringLiteral("Modèle de Contrat"),
                                QStringLiteral("Quel modèle de document utiliser pour le contrat ?"));
    {
        auto *f = new QFormLayout(wpModele);
        cmbModele = NouvelleListe(wpModele);
        f->addRow(QStringLiteral("Modèle:"), cmbModele);
    }

    wpFin = Wizard1->AddPage(R::PageFin, QStringLiteral("Fin de la rédaction du contrat de stage"),
                             QStringLiteral("Cliquez sur « Terminer » pour enregistrer le stage."));
    {
        auto *l = new QVBoxLayout(wpFin);
        cbImprimer = new QCheckBox(QStringLiteral("Imprimer le contrat de stage"), wpFin);
        cbImprimer->setChecked(true);
        l->addWidget(cbImprimer);
        l->addStretch();
    }
    wpFin->FinishVisible = true;

    // Both routes run over the pages built above. Route1 is only the starting one: ShowEmployeur
    // sets the route again for each employer.
    Wizard1->AddRoute(R::Route1, R::PagesRoute(R::Route1));
    Wizard1->AddRoute(R::Route2, R::PagesRoute(R::Route2));
    Wizard1->SetRoute(R::Route1);
    Wizard1->OnFinish = [this] { Finish(); };
    Wizard1->OnCancel = [this] { reject(); };
    Wizard1->ShowPage(R::PageEntreprise, true);
}

// To be called before Execute, because FormShow fills nothing without a pupil.
void TFrmConvention::SetEleve(TEleve *eleve)
{
    m_eleve = eleve;
}

// A null internship means a new one. Otherwise this object is edited in place by SaveStage, and
// given its old values back if the save fails.
void TFrmConvention::SetStage(TStage *stage)
{
    m_stageEdite = stage;
}

// Returns the dialog's result: accepted, rejected, or ResultatImprimerConvention when the contract
// is to be printed as well.
int TFrmConvention::Execute()
{
    FormShow();
    return ShowModal(*this);
}

// Puts the wizard back to its first page with fresh lists, so the same dialog can serve several
// times. The order matters: lists first, then the empty employer state, and the edited internship
// last, since LoadStage selects among items that must already be there.
void TFrmConvention::FormShow()
{
    if (!m_eleve)
        return;
    m_ecole = m_eleve->Ecole;
    TStages *stages = m_eleve->GetStages();
    // The internship list resolves its rows over these employers: the items
    // the wizard gives it must be theirs.
    m_employeurs = stages && stages->Employeurs() ? stages->Employeurs()
                                                  : (m_ecole ? m_ecole->GetEmployeurs() : nullptr);

    // Both flags belong to one run of the wizard. Left set from an earlier run, they would keep an
    // old typed address or skip the internship's own place.
    m_adresseParticuliere = false;
    m_lieuStageVu = false;
    // Clearing and filling the employer list emits change signals. The flag makes ShowEmployeur
    // return at once, so it does not run on a half-filled list.
    m_remplissage = true;
    const QDate aujourdhui = Clock::Today().ToDate();
    dtDebut->setDate(aujourdhui);
    dtFin->setDate(aujourdhui);
    dtPremierPaiement->setDate(aujourdhui);

    cmbEmployeur->clear();
    for (int i = 0; m_employeurs && i < m_employeurs->Count(); ++i)
        if (TEmployeur *e = m_employeurs->GetItem(i); !e->FLG_TEMPORAIRE)
            cmbEmployeur->addItem(e->NOM, Donnee(e));
    // Qt selects the first item added to an empty combo box; this undoes it, so that no employer
    // is proposed by default.
    cmbEmployeur->setCurrentIndex(-1);

    cmbModele->clear();
    // Obsolete templates are left out, except the one the edited internship already uses. Without
    // that exception its template could not be shown again.
    if (TModelesDocuments *modeles = m_ecole ? m_ecole->GetModelesDocuments() : nullptr)
        for (int i = 0; i < modeles->Count(); ++i)
            if (TModeleDocument *m = modeles->GetItem(i);
                m->Famille == kFamilleContratStage &&
                (!m->Obsolete || (m_stageEdite && m_stageEdite->DOCS_ID == m->Id)))
                cmbModele->addItem(m->Libelle, m->Id);
    cmbModele->setCurrentIndex(-1);

    cmbMaitreStage->clear();
    // Teachers are stored by number, not by pointer, because the internship keeps PROF_ID. If an
    // edited internship names an obsolete teacher, nothing is selected and SaveStage keeps the old
    // number.
    if (TProfesseurs *profs = m_ecole ? m_ecole->GetProfesseurs() : nullptr)
        for (int i = 0; i < profs->Count(); ++i)
            if (TProfesseur *p = profs->GetItem(i); !p->OBSOLETE)
                cmbMaitreStage->addItem(p->NOM + QLatin1Char(' ') + p->PRENOM, p->Id);
    cmbMaitreStage->setCurrentIndex(-1);
    m_remplissage = false;

    AfficheEleve();
    Wizard1->SetRoute(TReglesConvention::Route1);
    Wizard1->ShowPage(TReglesConvention::PageEntreprise, true);
    // Called by hand because the signals were ignored during the filling. With no employer
    // selected it empties the fields and closes the Next button.
    ShowEmployeur();
    // Passing false empties the list of places without counting as the first visit, so the
    // internship's own place can still be selected later.
    EtatChoixLieu(false);
    if (m_stageEdite)
        LoadStage();
}

// Fills the pupil page, which is for reading only. The rule in AfficheRepresentant decides from
// the birth date and today whether the representative is shown; if not, the texts are emptied as
// well as hidden.
void TFrmConvention::AfficheEleve()
{
    const TDateTime naissance = m_eleve->NAISSANCE_DATE;
    const bool mineur = TReglesConvention::AfficheRepresentant(naissance, Clock::Today());
    pnlRepresente->setVisible(mineur);
    const tAdresseEleve adresse = m_eleve->GetAdresse();
    const QString rue = adresse.ADRESSE + QLatin1Char(' ') + adresse.NUMERO;
    const QString localite = adresse.CODE_POSTAL + QLatin1Char(' ') + adresse.LOCALITE;
    lblEleveNom->setText(m_eleve->GetNomMajuscule() + QLatin1Char(' ') + m_eleve->PRENOM);
    lblEleveAdresse->setText(rue);
    lblEleveLocalite->setText(localite);
    lblEleveNaissance->setText(m_eleve->GetLieuNaissance() + QStringLiteral(", le ") +
                               FormatDateLong(naissance));
    lblEleveNationalite->setText(m_eleve->GetInfo().CODE_NATIONALITE);
    lblRespNom->setText(mineur ? adresse.NOM_RESP + QLatin1Char(' ') + adresse.PRENOM_RESP : QString());
    lblRespQualite->setText(mineur ? adresse.QUALITE_RESP : QString());
    // The representative's name and address come from the pupil's own address record, so street
    // and town are the same for both.
    lblRespAdresse->setText(mineur ? rue : QString());
    lblRespLocalite->setText(mineur ? localite : QString());
}

// Finds the employer from the text in the box, not from the index alone, because an editable combo
// box can keep its index while the user types. With "Alpha" selected and the text cut to "Alp",
// the names differ, the search finds no full match and the result is null.
TEmployeur *TFrmConvention::EmployeurChoisi() const
{
    const QString texte = cmbEmployeur->currentText().trimmed();
    if (texte.isEmpty())
        return nullptr;
    // The index is tried first, so that with two employers of the same name the one picked is
    // kept; a search by name would give the first of them.
    int i = cmbEmployeur->currentIndex();
    // Typed text names the employer only when it is one of the list's names.
    if (i < 0 || cmbEmployeur->itemText(i).compare(texte, Qt::CaseInsensitive) != 0)
        i = cmbEmployeur->findText(texte, Qt::MatchFixedString);
    return i < 0 ? nullptr : Objet<TEmployeur>(cmbEmployeur->itemData(i));
}

// Null when no place is selected, even if the exploitation button is checked; SaveStage relies on
// this to refuse.
TEmployeur *TFrmConvention::LieuChoisi() const
{
    const QList<QListWidgetItem *> choisis = lstLieux->selectedItems();
    return choisis.isEmpty() ? nullptr : Objet<TEmployeur>(choisis.first()->data(Qt::UserRole));
}

// Brings all that depends on the employer in line with the current choice. It runs at each
// keystroke in the name box, so an incomplete name first empties the dependent fields and a
// complete one fills them again.
void TFrmConvention::ShowEmployeur()
{
    if (m_remplissage)
        return;
    TEmployeur *employeur = EmployeurChoisi();
    // Contacts and sectors belong to one employer, so the old ones go before it is known whether
    // there is a new one.
    cmbRepresentant->clear();
    cmbTuteur->clear();
    cmbSecteur->clear();
    lblFonctionRepresentant->clear();
    lblFonctionTuteur->clear();
    lblTelephoneTuteur->clear();
    lblMailTuteur->clear();
    if (!employeur || !m_employeurs) {
        AfficheEntreprise(nullptr);
        RemplitAdresseLieu(nullptr);
        // The wizard does not redraw its buttons by itself when NextEnabled changes, hence the
        // UpdateButtons call that follows in both branches.
        wpEntreprise->NextEnabled = false;
        Wizard1->UpdateButtons();
        return;
    }
    // The route follows the employer: on Route2 the choice of a place is skipped and the employer
    // itself is the place of work.
    Wizard1->SetRoute(TReglesConvention::RouteDe(*employeur));
    AfficheEntreprise(TReglesConvention::EntrepriseAffichee(*employeur, *m_employeurs));

    // Raised again so that the first contact added, which Qt selects for a moment, does not fill
    // the labels under the lists.
    m_remplissage = true;
    TResponsablesEmployeurs *contacts = employeur->GetResponsables();
    for (int i = 0; contacts && i < contacts->Count(); ++i) {
        TResponsableEmployeur *c = contacts->GetItem(i);
        cmbRepresentant->addItem(c->NOM, Donnee(c));
        cmbTuteur->addItem(c->NOM, Donnee(c));
    }
    QList<const TSecteurActivite *> secteurs;
    TSecteursActivitesEntreprise *liens = employeur->GetSecteurs();
    // A link may have no sector attached; such links are skipped, so the sort below never meets a
    // null pointer.
    for (int i = 0; liens && i < liens->Count(); ++i)
        if (const TSecteurActivite *s = liens->GetItem(i)->Secteur)
            secteurs.append(s);
    std::sort(secteurs.begin(), secteurs.end(), [](const TSecteurActivite *a, const TSecteurActivite *b) {
        return a->LIBELLE.compare(b->LIBELLE, Qt::CaseInsensitive) < 0;
    });
    for (const TSecteurActivite *s : secteurs)
        cmbSecteur->addItem(s->LIBELLE, Donnee(s));
    cmbRepresentant->setCurrentIndex(-1);
    cmbTuteur->setCurrentIndex(-1);
    cmbSecteur->setCurrentIndex(-1);
    m_remplissage = false;

    // A branch is its own place of work: its address stands on the address page.
    m_adresseParticuliere = false;
    // Overwrites and closes the address fields. An address typed for the previous employer is
    // dropped, and the page will open empty again if a particular place is still asked for.
    RemplitAdresseLieu(employeur);
    wpEntreprise->NextEnabled = true;
    Wizard1->UpdateButtons();
}

// A null employer empties the labels, so a single method serves both to fill and to clear.
void TFrmConvention::AfficheEntreprise(const TEmployeur *e)
{
    // Takes a pointer to a text member, which keeps the null test in one place for the plain text
    // fields.
    auto texte = [e](QString TEmployeur::*champ) { return e ? e->*champ : QString(); };
    lblAdresse1->setText(e ? e->GetAdresseRue() : QString());
    lblAdresse2->setText(e ? e->CODE_POSTAL + QLatin1Char(' ') + e->LOCALITE : QString());
    lblTelephone->setText(texte(&TEmployeur::TELEPHONE));
    lblFax->setText(texte(&TEmployeur::FAX));
    lblTVA->setText(texte(&TEmployeur::TVA));
    lblONSS->setText(texte(&TEmployeur::ONSS));
    lblCommission->setText(texte(&TEmployeur::COMMISION_PARIT));
    // Numbers are emptied by hand, as a missing employer must show nothing and not 0.
    lblNbSalaries->setText(e ? QString::number(e->NOMBRE_SALARIE) : QString());
    lblNACE->setText(texte(&TEmployeur::CODE_NACE));
    lblNbStagiaires->setText(e ? QString::number(e->GetNbStagiaires()) : QString());
    lblCompte->setText(texte(&TEmployeur::COMPTE_BANCAIRE));
    lblAssurance->setText(texte(&TEmployeur::NOM_ASSURANCE));
    lblPolice->setText(texte(&TEmployeur::NUM_POLICE));
}

// Ignored during filling; afterwards, a list without selection empties the label.
void TFrmConvention::ShowRepresentant()
{
    if (m_remplissage)
        return;
    const TResponsableEmployeur *r = ObjetChoisi<TResponsableEmployeur>(cmbRepresentant);
    lblFonctionRepresentant->setText(r ? r->FONCTION : QString());
}

void TFrmConvention::ShowTuteur()
{
    if (m_remplissage)
        return;
    const TResponsableEmployeur *t = ObjetChoisi<TResponsableEmployeur>(cmbTuteur);
    lblFonctionTuteur->setText(t ? t->FONCTION : QString());
    lblTelephoneTuteur->setText(t ? t->TELEPHONE : QString());
    lblMailTuteur->setText(t ? t->MAIL : QString());
}

// The head office is the answer when neither of the two other buttons is checked, so a choice is
// always defined.
TChoixLieu TFrmConvention::ChoixLieu() const
{
    if (rbLieuExploitation->isChecked())
        return TChoixLieu::Exploitation;
    if (rbLieuParticulier->isChecked())
        return TChoixLieu::Particulier;
    return TChoixLieu::SiegeSocial;
}

// Rebuilds the place page: entree is true on a forward entry and false when FormShow resets the
// dialog. The places offered are those of the chosen employer, and the rules class decides which
// button, row and enabled state fit them and the current choice.
void TFrmConvention::EtatChoixLieu(bool entree)
{
    TEmployeur *employeur = EmployeurChoisi();
    // On a reset, or without an employer, the list stays empty and the rule is still asked, so the
    // buttons end in a defined state.
    const QList<TEmployeur *> lieux =
        entree && employeur && m_employeurs ? m_employeurs->GetLieux(employeur) : QList<TEmployeur *>();
    // The internship's own place is chosen on the first visit only: later the
    // user's choice stands.
    const int lieuStage =
        m_stageEdite && !m_lieuStageVu && employeur && m_stageEdite->EMPLOYEUR_ID == employeur->Id
            ? m_stageEdite->LIEU_ID
            : 0;
    const TEtatLieux etat = TReglesConvention::EtatEntreeLieux(lieux, ChoixLieu(), lieuStage);
    // Set after the internship's place was worked out above; set before, it would already hide
    // that place on the first visit.
    if (entree)
        m_lieuStageVu = true;

    lstLieux->clear();
    // Rows follow the order of lieux, because etat.Selection is an index into that list and is
    // used below as a row number.
    for (TEmployeur *lieu : lieux) {
        auto *item = new QListWidgetItem(lieu->NOM, lstLieux);
        item->setData(Qt::UserRole, Donnee(lieu));
    }
    rbLieuExploitation->setEnabled(etat.ExploitationPossible);
    // The buttons exclude each other, and Qt ignores unchecking the one that is checked. Exactly
    // one of these three calls passes true, and that one unchecks the former choice whatever the
    // order.
    rbSiegeSocial->setChecked(etat.Choix == TChoixLieu::SiegeSocial);
    rbLieuExploitation->setChecked(etat.Choix == TChoixLieu::Exploitation);
    rbLieuParticulier->setChecked(etat.Choix == TChoixLieu::Particulier);
    GriseListe(lstLieux, etat.Choix != TChoixLieu::Exploitation || !etat.ExploitationPossible);
    // Clears what the list may have selected by itself; a Selection below 0 then leaves it without
    // any.
    lstLieux->clearSelection();
    lstLieux->setCurrentRow(-1);
    if (etat.Selection >= 0)
        lstLieux->setCurrentRow(etat.Selection);
}

// Answers a click by the user on one of the three buttons. The first place is preselected when
// there is one, so choosing the exploitation button gives a usable answer straight away.
void TFrmConvention::ChoixLieuChange()
{
    const bool exploitation = ChoixLieu() == TChoixLieu::Exploitation;
    GriseListe(lstLieux, !exploitation);
    lstLieux->clearSelection();
    lstLieux->setCurrentRow(-1);
    if (exploitation && lstLieux->count() > 0)
        lstLieux->setCurrentRow(0);
}

// Copies an employer's address into the place fields and closes them to typing; null empties them.
// It leaves m_adresseParticuliere alone, so the callers decide what that flag becomes.
void TFrmConvention::RemplitAdresseLieu(const TEmployeur *source)
{
    const std::pair<QLineEdit *, QString TEmployeur::*> champs[] = {
        {edLieuNom, &TEmployeur::NOM},        {edLieuRue, &TEmployeur::RUE},
        {edLieuNumero, &TEmployeur::NUMERO},  {edLieuBoite, &TEmployeur::BOITE},
        {edLieuCP, &TEmployeur::CODE_POSTAL}, {edLieuLocalite, &TEmployeur::LOCALITE},
        {edLieuPays, &TEmployeur::PAYS},      {edLieuTelephone, &TEmployeur::TELEPHONE},
        {edLieuGsm, &TEmployeur::GSM},        {edLieuFax, &TEmployeur::FAX},
        {edLieuMail, &TEmployeur::MAIL}};
    for (const auto &[champ, membre] : champs) {
        champ->setText(source ? source->*membre : QString());
        Grise(champ, true);
    }
}

// Prepares the address page according to the choice made on the place page, on entry from either
// side.
void TFrmConvention::wpAdresseLieuShow()
{
    TEmployeur *employeur = EmployeurChoisi();
    // On this route ShowEmployeur has already put the employer's own address in the fields.
    if (Wizard1->Route() == TReglesConvention::Route2)
        return;
    if (ChoixLieu() == TChoixLieu::Particulier) {
        // What the user typed for the place survives a visit to other pages.
        if (!m_adresseParticuliere) {
            for (QLineEdit *champ : ChampsAdresse()) {
                champ->clear();
                Grise(champ, false);
            }
            m_adresseParticuliere = true;
        }
        return;
    }
    // Leaving the particular choice forgets the typed address, so returning to it later starts
    // from empty fields.
    m_adresseParticuliere = false;
    // With no place selected in the list, the employer's own address is shown instead.
    TEmployeur *lieu = ChoixLieu() == TChoixLieu::Exploitation ? LieuChoisi() : nullptr;
    RemplitAdresseLieu(lieu ? lieu : employeur);
}

// The same eleven fields that RemplitAdresseLieu fills; a new address field has to be added in
// both places, and in SaveStage.
QList<QLineEdit *> TFrmConvention::ChampsAdresse() const
{
    return {edLieuNom,  edLieuRue,       edLieuNumero, edLieuBoite, edLieuCP,  edLieuLocalite,
            edLieuPays, edLieuTelephone, edLieuGsm,    edLieuFax,   edLieuMail};
}

// Copies the edited internship into the fields. The employer goes first, because ShowEmployeur
// empties and refills the lists of contacts and sectors from which the internship's own are
// selected further down. The place is not set here but by EtatChoixLieu on the first visit to its
// page.
void TFrmConvention::LoadStage()
{
    TStage *stage = m_stageEdite;
    if (TEmployeur *e = stage->Employeur) {
        const int i = cmbEmployeur->findData(Donnee(e));
        cmbEmployeur->setCurrentIndex(i);
        // Needed even though the index change usually triggers it: when the employer is not in the
        // list the index stays at -1 and no signal comes.
        ShowEmployeur();
    }
    // A date of zero counts as not set and leaves the day's date that FormShow put in.
    if (stage->DATE_DEBUT.Value() > 0)
        dtDebut->setDate(stage->DATE_DEBUT.ToDate());
    if (stage->DATE_FIN.Value() > 0)
        dtFin->setDate(stage->DATE_FIN.ToDate());
    edHeuresFormation->setText(IntToStrOrEmpty(stage->NB_HEURE_FORMATION));
    edHeuresEntreprise->setText(IntToStrOrEmpty(stage->NB_HEURE_ENTREPRISE));
    edDuree->setText(IntToStrOrEmpty(stage->DUREE));
    edPeriodeEssai->setText(IntToStrOrEmpty(stage->PERIODE_ESSAI_M));
    edIndemnite->setText(FloatToStrOrEmpty(stage->SALAIRE_MENSUEL));
    if (stage->PREMIER_PAIEMENT.Value() > 0)
        dtPremierPaiement->setDate(stage->PREMIER_PAIEMENT.ToDate());
    // Contacts and sector are matched by address, so they are found only if they come from the
    // employer list the wizard uses. One that is not found shows as unselected, and SaveStage then
    // leaves the internship's value as it is.
    ChoisitObjet(cmbRepresentant, stage->Representant);
    ChoisitObjet(cmbTuteur, stage->Tuteur);
    ChoisitObjet(cmbSecteur, stage->Secteur);
    cmbMaitreStage->setCurrentIndex(cmbMaitreStage->findData(stage->PROF_ID));
    cmbModele->setCurrentIndex(cmbModele->findData(stage->DOCS_ID));
}

// Works in three steps: read and check the fields, copy them into the internship, then store it.
// It returns false after telling the user why, and the internship is then as it was before; true
// means the data is committed and m_stage is set.
bool TFrmConvention::SaveStage()
{
    TEmployeur *employeur = EmployeurChoisi();
    TStages *stages = m_eleve ? m_eleve->GetStages() : nullptr;
    if (!employeur || !stages || !m_employeurs) {
        ShowWarning(QStringLiteral("Veuillez choisir l'entreprise d'accueil."));
        return false;
    }
    // Everything is read before anything changes: a refusal leaves the
    // internship as it was.
    TNombresConvention nombres;
    const QString refusNombres =
        TReglesConvention::LitNombres({.Duree = edDuree->text(),
                                       .PeriodeEssai = edPeriodeEssai->text(),
                                       .HeuresFormation = edHeuresFormation->text(),
                                       .HeuresEntreprise = edHeuresEntreprise->text(),
                                       .Indemnite = edIndemnite->text()},
                                      nombres);
    if (!refusNombres.isEmpty()) {
        ShowWarning(refusNombres);
        return false;
    }
    // A branch's place page is skipped: the branch is the place.
    const TChoixLieu choix =
        Wizard1->Route() == TReglesConvention::Route2 ? TChoixLieu::SiegeSocial : ChoixLieu();
    // Fields the address page never opened to typing hold no particular place.
    const bool saisie = choix == TChoixLieu::Particulier && m_adresseParticuliere;
    const TAdresseLieu adresse = !saisie ? TAdresseLieu{}
                                         : TAdresseLieu{.NOM = edLieuNom->text(),
                                                        .RUE = edLieuRue->text(),
                                                        .NUMERO = edLieuNumero->text(),
                                                        .BOITE = edLieuBoite->text(),
                                                        .CODE_POSTAL = edLieuCP->text(),
                                                        .LOCALITE = edLieuLocalite->text(),
                                                        .PAYS = edLieuPays->text(),
                                                        .TELEPHONE = edLieuTelephone->text(),
                                                        .GSM = edLieuGsm->text(),
                                                        .FAX = edLieuFax->text(),
                                                        .MAIL = edLieuMail->text()};
    if (const QString refus = TReglesConvention::VerifieLieuParticulier(choix, adresse); !refus.isEmpty()) {
        ShowWarning(refus);
        return false;
    }
    // Checked again here since the list can be without a selection even when its button is
    // checked.
    TEmployeur *lieuExploitation = choix == TChoixLieu::Exploitation ? LieuChoisi() : nullptr;
    if (choix == TChoixLieu::Exploitation && !lieuExploitation) {
        ShowWarning(
            QStringLiteral("Veuillez sélectionner un lieu d'exploitation dans la liste (page « Lieu de "
                           "formation »)."));
        return false;
    }

    const bool nouveau = m_stageEdite == nullptr;
    TStage *stage = nouveau ? new TStage : m_stageEdite;
    // Full copy of the values before the change, used to put an edited internship back if the save
    // fails.
    const TStage avant = *stage;
    stage->DATE_DEBUT = TDateTime::FromDate(dtDebut->date());
    stage->DATE_FIN = TDateTime::FromDate(dtFin->date());
    stage->NB_HEURE_FORMATION = nombres.HeuresFormation;
    stage->NB_HEURE_ENTREPRISE = nombres.HeuresEntreprise;
    // No selection means no change: an edited internship keeps its template. The tutor, the
    // representative, the sector and the teacher below follow the same rule.
    if (cmbModele->currentIndex() >= 0)
        stage->DOCS_ID = cmbModele->currentData().toInt();
    stage->DUREE = nombres.Duree;
    stage->Employeur = employeur;
    stage->EMPLOYEUR_ID = employeur->Id;
    // A LIEU_ID of 0 stands for the employer's own address. For a particular place the number is
    // not known yet and is set once that place has been saved.
    if (choix == TChoixLieu::Exploitation)
        stage->LIEU_ID = lieuExploitation->Id;
    else if (choix == TChoixLieu::SiegeSocial)
        stage->LIEU_ID = 0;
    stage->PERIODE_ESSAI_M = nombres.PeriodeEssai;
    stage->SALAIRE_MENSUEL = nombres.Indemnite;
    stage->PREMIER_PAIEMENT = TDateTime::FromDate(dtPremierPaiement->date());
    if (auto *t = ObjetChoisi<TResponsableEmployeur>(cmbTuteur))
        stage->Tuteur = t;
    if (auto *r = ObjetChoisi<TResponsableEmployeur>(cmbRepresentant))
        stage->Representant = r;
    if (auto *s = ObjetChoisi<const TSecteurActivite>(cmbSecteur))
        stage->Secteur = s;
    if (cmbMaitreStage->currentIndex() >= 0)
        stage->PROF_ID = cmbMaitreStage->currentData().toInt();
    // Pupil and school year are set once, at creation; editing does not move an internship to
    // another pupil or year.
    if (nouveau) {
        stage->ELEVE_ID = m_eleve->ELEVE_ID;
        stage->ANNEE_SCOLAIRE = stages->AnneeScolaire;
    }

    // Declared outside the try block so that the catch can take the place out again.
    TEmployeur *lieuTemporaire = nullptr;
    try {
        // The place and the internship naming it land together or not at all.
        TSaveTransaction tx;
        if (choix == TChoixLieu::Particulier) {
            lieuTemporaire = m_employeurs->Add(TReglesConvention::LieuParticulier(*employeur, adresse));
            // A refused place is turned into an exception, so that this failure goes through the
            // same undoing as a database error. The message is the rule's own, obtained by
            // checking an empty address.
            if (!lieuTemporaire)
                throw Exception(TReglesConvention::VerifieLieuParticulier(TChoixLieu::Particulier, {}));
        }
        stages->Add(stage);
        // Tracked once the new items are in: a rollback gives them back unsaved.
        tx.Track(*m_employeurs);
        tx.Track(*stages);
        if (lieuTemporaire) {
            // The place is saved first because saving gives it its Id, which the internship must
            // hold before it is written in turn.
            m_employeurs->Save();
            stage->LIEU_ID = lieuTemporaire->Id;
        }
        stages->Save();
        tx.Commit();
    } catch (const Exception &erreur) {
        // The transaction object is already destroyed when this runs, so the database is rolled
        // back before the objects in memory are undone. The place leaves the list before being
        // deleted, or the list would keep a dead pointer.
        if (lieuTemporaire) {
            m_employeurs->Remove(lieuTemporaire);
            delete lieuTemporaire;
        }
        // A new internship was allocated here, so it is removed and deleted. An edited one belongs
        // to the caller and only gets its former values back.
        if (nouveau) {
            stages->Remove(stage);
            delete stage;
        } else {
            *stage = avant;
        }
        ShowError(erreur.Message());
        return false;
    }
    // Set only after the commit, so it never points to an internship that was refused.
    m_stage = stage;
    return true;
}

void TFrmConvention::Finish()
{
    // On failure the dialog stays open with its fields untouched, and the user can correct them
    // and try again.
    if (!SaveStage())
        return;
    // The contract is not printed here; a distinct result code tells the caller that printing was
    // asked for.
    if (cbImprimer->isChecked())
        done(ResultatImprimerConvention);
    else
        accept();
}
