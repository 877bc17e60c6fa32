/*
 * Links a pupil of the current year to the same pupil's file of the previous year when the two
 * carry different ids. Choosing a pupil on either side fills that side's read-only fields, and the
 * previous side is coloured where the two disagree. The previous group appears only after the
 * current pupil is confirmed, and a successful merge hides it again for the next one. SetEcole
 * supplies both years and must run before RemplitListes; pupils are then looked up from the ids
 * held in the combos.
 */
#include "students/ui/Frm_FusionDossierScolaire.h"

#include "core/base/DateRoutines.h"
#include "core/base/Messages.h"
#include "model/school/QUIOCLASSE.h"
#include "model/student/Class_Eleve.h"
#include "shell/Frm_Main.h"
#include "students/FusionDossiers.h"

#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QShowEvent>
#include <QVBoxLayout>

namespace {

// Unpacks a colour whose lowest byte is red, the reverse of the usual RGB order: 0xFF8000 gives
// red 0, green 128, blue 255. Bits above the lower 24 are ignored.
QColor FfsCouleur(unsigned bgr)
{
    return QColor(int(bgr & 0xFF), int((bgr >> 8) & 0xFF), int((bgr >> 16) & 0xFF));
}

// Changes only the Base role, which line edits use as their background, on a copy of the widget's
// palette; the other colours stay as they were.
void FfsFond(QWidget *w, const QColor &c)
{
    QPalette p = w->palette();
    p.setColor(QPalette::Base, c);
    w->setPalette(p);
}

// The field is made without a parent; the form layout it is later added to gives it to its group
// box, which then owns it.
QLineEdit *FfsChamp(const char *nom)
{
    auto *e = new QLineEdit;
    e->setObjectName(QLatin1String(nom));
    e->setReadOnly(true);
    return e;
}

// A null year gives an empty list, which is the case when there is no previous year. Signals are
// blocked, so the Show methods do not run during a refill: fields and buttons keep their state,
// and a caller wanting them reset must do so itself, as Fusionne does.
void FfsRemplitCombo(QComboBox *combo, TEcole *ecole)
{
    combo->blockSignals(true);
    combo->clear();
    if (ecole)
        if (TListeEleves *liste = ecole->GetListeEleves())
            for (const auto &ligne : liste->Lignes)
                if (ligne.second)
                    combo->addItem(ligne.second->GetNomPrenom(), ligne.second->ELEVE_ID);
    combo->model()->sort(0);
    // Adding the first item made it current; this undoes that, so that no pupil counts as chosen
    // before the user picks one.
    combo->setCurrentIndex(-1);
    combo->blockSignals(false);
}

} // namespace

TFrmFusionDossierScolaire::TFrmFusionDossierScolaire(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("FrmFusionDossierScolaire"));
    setWindowTitle(QStringLiteral("Fusion de dossiers scolaires"));
    auto *racine = new QHBoxLayout(this);

    auto *info = new QVBoxLayout;
    for (const char *ligne :
         {"Ce module vous permet de fusionner", "l'ensemble des informations liées à",
          "un élève lorsque celui-ci était inscrit", "dans QUIO l'année précédente avec",
          "un matricule différent de l'actuel.", "", "Information importante", "La fusion des informations est une",
          "opération irréversible", "Soyez vigilant lors du choix de l'élève !"})
        info->addWidget(new QLabel(QString::fromUtf8(ligne)));
    info->addStretch();
    racine->addLayout(info);

    edCodeEtude = FfsChamp("edCodeEtude");
    edGrille = FfsChamp("edGrille");
    edSousClasse = FfsChamp("edSousClasse");
    edDateNaissance = FfsChamp("edDateNaissance");
    edLieuNaissance = FfsChamp("edLieuNaissance");
    edPaysNaissance = FfsChamp("edPaysNaissance");
    edNomResponsable = FfsChamp("edNomResponsable");
    edPrenomResponsable = FfsChamp("edPrenomResponsable");
    edAdresse = FfsChamp("edAdresse");
    edNumero = FfsChamp("edNumero");
    edBoite = FfsChamp("edBoite");
    edCodePostal = FfsChamp("edCodePostal");
    edLocalite = FfsChamp("edLocalite");
    edCodeEtudePrecedent = FfsChamp("edCodeEtudePrecedent");
    edGrillePrecedent = FfsChamp("edGrillePrecedent");
    edSousClassePrecedent = FfsChamp("edSousClassePrecedent");
    edDateNaissancePrecedent = FfsChamp("edDateNaissancePrecedent");
    edLieuNaissancePrecedent = FfsChamp("edLieuNaissancePrecedent");
    edPaysNaissancePrecedent = FfsChamp("edPaysNaissancePrecedent");
    edNomResponsablePrecedent = FfsChamp("edNomResponsablePrecedent");
    edPrenomResponsablePrecedent = FfsChamp("edPrenomResponsablePrecedent");
    edAdressePrecedent = FfsChamp("edAdressePrecedent");
    edNumeroPrecedent = FfsChamp("edNumeroPrecedent");
    edBoitePrecedent = FfsChamp("edBoitePrecedent");
    edCodePostalPrecedent = FfsChamp("edCodePostalPrecedent");
    edLocalitePrecedent = FfsChamp("edLocalitePrecedent");

    cmbEleveEnCours = new QComboBox;
    cmbEleveEnCours->setObjectName(QStringLiteral("cmbEleveEnCours"));
    cmbElevePrecedent = new QComboBox;
    cmbElevePrecedent->setObjectName(QStringLiteral("cmbElevePrecedent"));
    btnValider = new QPushButton(QStringLiteral("Sélectionner"));
    btnValider->setObjectName(QStringLiteral("btnValider"));
    // Both buttons start disabled and follow the choice in their own combo, through
    // ShowEleveEnCours and ShowElevePrecedent.
    btnValider->setEnabled(false);
    btnFusioner = new QPushButton(QStringLiteral("Fusionner"));
    btnFusioner->setObjectName(QStringLiteral("btnFusioner"));
    btnFusioner->setEnabled(false);

    // Builds either side from the same labels. The fields must come in label order and number at
    // most thirteen, because the loop runs over the fields and indexes the labels without a bounds
    // check.
    auto groupe = [](const QString &titre, QComboBox *combo, const QList<QLineEdit *> &champs, QPushButton *bouton) {
        auto *g = new QGroupBox(titre);
        auto *f = new QFormLayout(g);
        f->addRow(QStringLiteral("Nom de l'élève:"), combo);
        const char *libelles[] = {"Code Classe:", "Code grille:", "Code sous-classe:", "Date de naissance:",
                                  "Lieu de naissance:", "Pays de naissance:", "Nom du responsable:",
                                  "Prénom du responsable:", "Adresse:", "N°", "Boîte:", "Code Postal:", "Localité:"};
        for (int i = 0; i < champs.size(); ++i)
            f->addRow(QString::fromUtf8(libelles[i]), champs[i]);
        f->addRow(bouton);
        return g;
    };
    grpEnCours = groupe(QStringLiteral("Veuillez choisir l'élève inscrit dans l'année en cours"), cmbEleveEnCours,
                        {edCodeEtude, edGrille, edSousClasse, edDateNaissance, edLieuNaissance, edPaysNaissance,
                         edNomResponsable, edPrenomResponsable, edAdresse, edNumero, edBoite, edCodePostal,
                         edLocalite},
                        btnValider);
    grpPrecedent = groupe(QStringLiteral("Veuillez choisir l'élève inscrit l'année précédente"), cmbElevePrecedent,
                          {edCodeEtudePrecedent, edGrillePrecedent, edSousClassePrecedent, edDateNaissancePrecedent,
                           edLieuNaissancePrecedent, edPaysNaissancePrecedent, edNomResponsablePrecedent,
                           edPrenomResponsablePrecedent, edAdressePrecedent, edNumeroPrecedent, edBoitePrecedent,
                           edCodePostalPrecedent, edLocalitePrecedent},
                          btnFusioner);
    // Hidden explicitly, so showing the form does not reveal it; the "Sélectionner" button does.
    grpPrecedent->setVisible(false);
    racine->addWidget(grpEnCours);
    racine->addWidget(grpPrecedent);

    PanEleveFusionne = new QWidget;
    PanEleveFusionne->setObjectName(QStringLiteral("PanEleveFusionne"));
    auto *pan = new QVBoxLayout(PanEleveFusionne);
    pan->addWidget(new QLabel(QStringLiteral("Liste des dossiers fusionnés")));
    ListBox1 = new QListWidget;
    ListBox1->setObjectName(QStringLiteral("ListBox1"));
    pan->addWidget(ListBox1);
    // Stays out of sight until a first merge has succeeded.
    PanEleveFusionne->setVisible(false);
    racine->addWidget(PanEleveFusionne);
    racine->addStretch();

    // Connected once the fields and buttons exist, since the handlers write to them.
    connect(cmbEleveEnCours, &QComboBox::currentIndexChanged, this, [this] { ShowEleveEnCours(); });
    connect(cmbElevePrecedent, &QComboBox::currentIndexChanged, this, [this] { ShowElevePrecedent(); });
    connect(btnValider, &QPushButton::clicked, this, [this] {
        grpPrecedent->setVisible(true);
        cmbElevePrecedent->setFocus();
    });
    connect(btnFusioner, &QPushButton::clicked, this, [this] { Fusionne(); });
}

void TFrmFusionDossierScolaire::SetEcole(TEcole *ecole)
{
    m_ecole = ecole;
    // The previous year is derived here once and may be null; the second list is then empty and
    // ElevePrecedent() gives null.
    m_precedente = ecole ? ecole->GetEcolePrecedente() : nullptr;
}

void TFrmFusionDossierScolaire::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Only showings made by the program refill the lists; one coming from the window system, such
    // as a restore, leaves the choices alone.
    if (!event->spontaneous())
        RemplitListes();
}

void TFrmFusionDossierScolaire::RemplitListes()
{
    FfsRemplitCombo(cmbEleveEnCours, m_ecole);
    FfsRemplitCombo(cmbElevePrecedent, m_precedente);
}

// The combo holds only an id, resolved against the current year at each call; null without a year
// or a choice.
TEleve *TFrmFusionDossierScolaire::EleveEnCours() const
{
    const QVariant id = cmbEleveEnCours->currentData();
    return m_ecole && id.isValid() ? m_ecole->GetEleveById(id.toInt()) : nullptr;
}

// Same lookup, but in the previous year: the id must be resolved in the year its list was filled
// from, as the two sides may use different ids for one pupil.
TEleve *TFrmFusionDossierScolaire::ElevePrecedent() const
{
    const QVariant id = cmbElevePrecedent->currentData();
    return m_precedente && id.isValid() ? m_precedente->GetEleveById(id.toInt()) : nullptr;
}

namespace {

// Writes one pupil into one side's fields by position. The texts follow the same order as the form
// labels, so a field added or moved must change in the constructor, here and in both callers. The
// pupil must not be null; both callers test it first.
void FfsMontre(TEleve *eleve, const QList<QLineEdit *> &champs)
{
    const tInfoEleve info = eleve->GetInfo();
    const tEtudeEleve etude = eleve->GetEtude();
    const tAdresseEleve adresse = eleve->GetAdresse();
    const QString textes[] = {etude.CLASSE_CODE,       etude.GRILLE_CODE,  etude.SOUS_CLASSE,
                              FormatDateShort(eleve->NAISSANCE_DATE), info.LIEU_NAISSANCE, info.CODE_PAYS_NAIS,
                              adresse.NOM_RESP,        adresse.PRENOM_RESP, adresse.ADRESSE,
                              adresse.NUMERO,          adresse.NUM_BOITE,   adresse.CODE_POSTAL,
                              adresse.LOCALITE};
    for (int i = 0; i < champs.size(); ++i)
        champs[i]->setText(textes[i]);
}

} // namespace

void TFrmFusionDossierScolaire::ShowEleveEnCours()
{
    TEleve *eleve = EleveEnCours();
    // Set before the early return, so that losing the choice also disables the button.
    btnValider->setEnabled(eleve != nullptr);
    if (!eleve)
        return;
    FfsMontre(eleve, {edCodeEtude, edGrille, edSousClasse, edDateNaissance, edLieuNaissance, edPaysNaissance,
                      edNomResponsable, edPrenomResponsable, edAdresse, edNumero, edBoite, edCodePostal, edLocalite});
    // The current pupil can be changed after the previous one was chosen; the colours must then be
    // worked out again.
    if (ElevePrecedent())
        CompareEleves();
}

void TFrmFusionDossierScolaire::ShowElevePrecedent()
{
    TEleve *eleve = ElevePrecedent();
    btnFusioner->setEnabled(eleve != nullptr);
    if (!eleve)
        return;
    FfsMontre(eleve, {edCodeEtudePrecedent, edGrillePrecedent, edSousClassePrecedent, edDateNaissancePrecedent,
                      edLieuNaissancePrecedent, edPaysNaissancePrecedent, edNomResponsablePrecedent,
                      edPrenomResponsablePrecedent, edAdressePrecedent, edNumeroPrecedent, edBoitePrecedent,
                      edCodePostalPrecedent, edLocalitePrecedent});
    // No test of the other side is needed here, because the comparison reads the texts on display
    // and not the pupil objects.
    CompareEleves();
}

// Compares the two sides as displayed and colours the previous side only. The three lists run in
// parallel with the field names, eleven entries each; class, grid and sub-class are left out. If
// only the house number's name comes back as different, index 7, edNumeroPrecedent, takes the
// difference colour and the other ten turn white.
void TFrmFusionDossierScolaire::CompareEleves()
{
    // In the order of FusionDossiers::ChampsCompares.
    const QList<QWidget *> precedents{cmbElevePrecedent,        edDateNaissancePrecedent,  edLieuNaissancePrecedent,
                                      edPaysNaissancePrecedent, edNomResponsablePrecedent, edPrenomResponsablePrecedent,
                                      edAdressePrecedent,       edNumeroPrecedent,         edBoitePrecedent,
                                      edCodePostalPrecedent,    edLocalitePrecedent};
    const QStringList actuel{cmbEleveEnCours->currentText(), edDateNaissance->text(),    edLieuNaissance->text(),
                             edPaysNaissance->text(),        edNomResponsable->text(),   edPrenomResponsable->text(),
                             edAdresse->text(),              edNumero->text(),           edBoite->text(),
                             edCodePostal->text(),           edLocalite->text()};
    // Entry 0 is the combo, read through currentText(); the loop starts at 1 because only the
    // entries after it are line edits, which the static_cast relies on.
    QStringList precedent{cmbElevePrecedent->currentText()};
    for (int i = 1; i < precedents.size(); ++i)
        precedent << static_cast<QLineEdit *>(precedents[i])->text();
    const QStringList differents = FusionDossiers::ChampsDifferents(actuel, precedent);
    const QStringList &noms = FusionDossiers::ChampsCompares();
    // Matching fields are painted white again as well, which removes the marks left by an earlier
    // comparison.
    for (int i = 0; i < precedents.size(); ++i)
        FfsFond(precedents[i], differents.contains(noms[i]) ? FfsCouleur(FusionDossiers::CouleurDifference)
                                                            : QColor(Qt::white));
}

// Checks, asks, merges, then resets the previous side. Each early return comes before any change
// to the form, so after a refusal or a failed merge both choices are still there.
void TFrmFusionDossierScolaire::Fusionne()
{
    TEleve *actuel = EleveEnCours();
    TEleve *precedent = ElevePrecedent();
    if (!actuel || !precedent || !m_ecole)
        return;
    // Equal ids mean both years already know the pupil under one identity, so there is nothing to
    // merge.
    if (actuel->ELEVE_ID == precedent->ELEVE_ID) {
        ShowInfo(FusionDossiers::MessageIdentiques());
        return;
    }
    // Kept for both the question and the list of merged files.
    const QString nomActuel = cmbEleveEnCours->currentText();
    if (!AskWarning(FusionDossiers::QuestionFusion(nomActuel, cmbElevePrecedent->currentText())))
        return;
    if (!FusionDossiers::FusionneDossierScolaire(*m_ecole, actuel->ELEVE_ID, precedent->ELEVE_ID))
        return;
    ShowInfo(QStringLiteral("La fusion s'est déroulée correctement"));
    PanEleveFusionne->setVisible(true);
    ListBox1->addItem(nomActuel);
    ListBox1->setCurrentRow(ListBox1->count() - 1);
    // The previous year's pupil now carries the current identity; its list is rebuilt.
    m_ecole->CopieIdentiteEleve(precedent, actuel);
    // The combo items hold copies of name and id taken when it was filled, so they would still
    // show the former identity without a refill.
    FfsRemplitCombo(cmbElevePrecedent, m_precedente);
    // The refill emitted no signal, so the fields of the merged pupil have to be emptied by hand.
    // The parent test keeps to line edits placed directly in the group.
    for (QLineEdit *e : grpPrecedent->findChildren<QLineEdit *>())
        if (e->parent() == grpPrecedent)
            e->clear();
    // Removes the difference colour from the combo as well as the fields; the search also reaches
    // labels and the button, where a white Base is set too.
    for (QWidget *w : grpPrecedent->findChildren<QWidget *>())
        FfsFond(w, Qt::white);
    // Done by hand for the same reason: ShowElevePrecedent did not run when the choice was
    // dropped.
    btnFusioner->setEnabled(false);
    // The next merge has to pass through "Sélectionner" again, which brings the group back.
    grpPrecedent->setVisible(false);
}

void RegisterFusionDossierScolaireCommand()
{
    TModuleCommand command;
    command.Module = kModuleSignaletique;
    command.ObjectName = QStringLiteral("mnuFusionnerlesdossiersscolaires");
    command.Caption = QStringLiteral("Fusion de dossiers scolaires");
    command.Action = [](TFrmMain &main) {
        main.DockModuleForm([](QWidget *parent) { return new TFrmFusionDossierScolaire(parent); }, 0);
        // The docked form is fetched back from the main window and checked by type; the cast gives
        // null if another form, or none, is docked there.
        auto *form = qobject_cast<TFrmFusionDossierScolaire *>(main.DockedForm());
        if (!form)
            return;
        // The year must be set before the lists are filled, since both lists come from it.
        form->SetEcole(main.Ecole());
        form->show();
        // Filled explicitly because show() sends no event to a form that is already visible, and
        // an event sent during docking would have come before the year was set.
        form->RemplitListes();
        form->setFocus();
    };
    RegisterModuleCommand(std::move(command));
}
