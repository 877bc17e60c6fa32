/*
 * Prepares what the pupil window prints: the documents offered by page, the pupils and classes
 * chosen, the data of each report and the built-in model that lays it out. The Construit functions
 * fill a tree with named values, and ModeleImpressionEtudiant cites the same names in brackets, so
 * a name changed on one side must be changed on the other. Problems are handed back as texts for
 * the caller to show: an empty string, or an empty warning and refusal list for attestations,
 * means there is nothing to report. Three function-held objects let other modules plug in meals,
 * the orientation attestation and a beep.
 */
#include "students/ui/Etudiant_Impression.h"

#include "absences/Class_Absences.h"

#include "core/Database.h"
#include "core/GlobalRecords.h"
#include "core/GridCodes.h"
#include "core/SchoolServices.h"
#include "core/base/DateRoutines.h"
#include "documents/DocumentLayout.h"
#include "documents/TNewRapport.h"
#include "documents/ui/ReportTreeItems.h"
#include "model/school/Classe_Implantation.h"
#include "model/school/QUIOCLASSE.h"
#include "model/student/Class_Eleve.h"
#include "platform/TQuery.h"

#include <QHash>
#include <QTreeWidget>
#include <algorithm>

// One shared object, created at the first call and returned by reference, so that what a caller
// stores in it is what OffreImpressionEtudiant reads later.
TImpressionRepas &ImpressionRepasEtudiant()
{
    static TImpressionRepas repas;
    return repas;
}

// The hook is empty until something is assigned to it. Calling an empty std::function throws, so
// test it first; the same goes for the beep below.
std::function<void(TFrmEtudiant &)> &AttestationOrientationEtudiant()
{
    static std::function<void(TFrmEtudiant &)> hook;
    return hook;
}

std::function<void()> &BipImpressionEtudiant()
{
    static std::function<void()> bip;
    return bip;
}

// Fields that a page does not set keep the defaults of TOffreEtudiant.
TOffreEtudiant OffreImpressionEtudiant(TPageImpression page, const QStringList &modelesCourrier)
{
    TOffreEtudiant offre;
    switch (page) {
    case TPageImpression::Repas:
        offre.Documents = ImpressionRepasEtudiant().Documents;
        // Without meal documents there is nothing to choose for, so the three choices follow the
        // document list together.
        offre.ChoixClasses = offre.ChoixEleves = offre.ChoixPeriode = !offre.Documents.isEmpty();
        break;
    case TPageImpression::Historique:
        offre.Documents = {QStringLiteral("Attestation d'orientation")};
        break;
    case TPageImpression::Autre:
        offre.ChoixClasses = offre.ChoixEleves = true;
        offre.Documents = {
            QStringLiteral("Liste d'identification d'élèves par classe"),
            QStringLiteral("Attestation de fréquentation partielle en tant qu'élève régulier"),
            QStringLiteral("Attestation de fréquentation en tant qu'élève libre (absences) - A. Gt 14-07-2022"),
            QStringLiteral("Attestation de fréquentation en tant qu'élève libre (absences) - Circulaire 7622"),
            QStringLiteral("Attestation de fréquentation en tant qu'élève libre - A. Gt 14-07-2022"),
            QStringLiteral("Attestation de fréquentation en tant qu'élève libre - Circulaire 7622"),
            QStringLiteral("Attestation de fréquentation régulière"),
            QStringLiteral("Fiche d'inscription"),
            QStringLiteral("Cahier de matricule"),
            QStringLiteral("Document d'accès au module engagements"),
        };
        // The letter models come after the ten fixed documents, which therefore keep positions 0
        // to 9 however many models there are.
        offre.Documents += modelesCourrier;
        break;
    }
    return offre;
}

// Gathers the pupils chosen one by one, then those of the chosen classes. The same pupil can come
// out twice, once by each way; ConstruitAttestation drops the repeat itself.
TSelectionImpression SelectionImpressionEtudiant(const TEcole &ecole, const QStringList &eleveIds,
                                                 const QStringList &clesClasses, bool afficheSortis)
{
    TSelectionImpression selection;
    // A pupil chosen by id is taken even after leaving: afficheSortis filters only the members of
    // the classes. An id that matches nobody is passed over.
    for (const QString &id : eleveIds)
        if (TEleve *eleve = ecole.GetEleveById(id.toInt()))
            selection.Eleves << eleve;
    for (const QString &cle : clesClasses) {
        TClasse *classe = ecole.GetClasseByKey(cle);
        // An unknown key is skipped, so Classes can be shorter than the list of keys.
        if (!classe)
            continue;
        for (int i = 0; i < classe->NbEleves(); ++i)
            if (TEleve *eleve = classe->GetEleve(i); eleve && (afficheSortis || !eleve->FlgSortie))
                selection.Eleves << eleve;
        selection.Classes << classe;
    }
    return selection;
}

// Sorts a pupil into kept, set aside or refused for one kind of attestation. Set aside means the
// pupil's status does not suit this kind; refused means the data needed to print is incomplete.
TDecisionAttestation DecideAttestation(TAttestation sorte, const TEtatAttestationImpression &etat)
{
    // Tested before the status, so the kind does not matter here: level "3" with a blank official
    // label is refused for all three kinds. Level "2" passes without a label, and so does an empty
    // level, which counts as 0.
    if (etat.Niveau.trimmed().toInt() > 2 && etat.LibelleOfficiel.trimmed().isEmpty())
        return TDecisionAttestation::Refuse;
    bool garde = false;
    // Partielle and Reguliere share out the pupils who are not free, by whether they have left. A
    // free pupil goes to Libre only, whether gone or not.
    switch (sorte) {
    case TAttestation::Partielle:
        garde = etat.Sorti && !etat.Libre;
        break;
    case TAttestation::Reguliere:
        garde = !etat.Sorti && !etat.Libre;
        break;
    case TAttestation::Libre:
        garde = etat.Libre;
        break;
    }
    return garde ? TDecisionAttestation::Garde : TDecisionAttestation::Ecarte;
}

// The date an attestation bears: today during the year, the end of the year once it is nearly over
// or past. For school year 2023, 19 June 2024 still gives that day, while 20 June 2024 gives
// finAnnee.
TDateTime DateDocumentAttestation(int anneeScolaire, bool anneePassee, TDateTime finAnnee, TDateTime aujourdhui)
{
    const TDateTime juin = TDateTime::EncodeDate(anneeScolaire + 1, 6, 20);
    // The int conversions drop the time of day, so the change takes place at the start of 20 June
    // and not at some hour of it.
    if (anneePassee || int(aujourdhui.Value()) >= int(juin.Value()))
        return finAnnee;
    return aujourdhui;
}

// Gives "Name=value" lines, and none at all unless the teaching type is 5 and there is a site. The
// seat and the cooperating school are looked at separately, so either block can come without the
// other.
QStringList ValeursImplantationAttestation(int typeEnseignement, const TImplantation *implantation)
{
    QStringList lignes;
    if (typeEnseignement != 5 || !implantation)
        return lignes;
    // These four names are also the ones ImpressionValeursEcole sets from the school's parameters.
    // The name decides for the whole block: once it is filled, the address, postal code and town
    // follow it, even if blank.
    if (!implantation->LIBELLE_ECOLE_SIEGE.isEmpty())
        lignes << QStringLiteral("NomEcoleOfficiel=") + implantation->LIBELLE_ECOLE_SIEGE
               << QStringLiteral("AdresseEcole=") + implantation->ADRESSE_SIEGE
               << QStringLiteral("CodePostalEcole=") + implantation->CODE_POSTAL_SIEGE
               << QStringLiteral("CommuneEcole=") + implantation->LOCALITE_SIEGE;
    if (!implantation->LIBELLE_ECOLE_COOPERANT.isEmpty())
        lignes << QStringLiteral("NomEcoleCooperante=") + implantation->LIBELLE_ECOLE_COOPERANT
               << QStringLiteral("AdresseEcoleCooperante=") + implantation->ADRESSE_EC
               << QStringLiteral("CodePostalEcoleCooperante=") + implantation->CODE_POSTAL_EC
               << QStringLiteral("CommuneEcoleCooperante=") + implantation->LOCALITE_EC;
    return lignes;
}

// Reads the school's parameters in a single query. A code absent from the table leaves its field
// empty, or 0 for DirTitre.
TValeursEcole LitValeursEcole()
{
    TQuery q(DataModule1->DBItm);
    q.SQL().Add(QStringLiteral("SELECT CODE_PARAM, VALEUR FROM PARAM WHERE CODE_PARAM IN (:c1, :c2, :c3, :c4, :c5, "
                               ":c6, :c7, :c8, :c9, :c10, :c11, :c12)"));
    // Code i is bound to parameter c(i+1): "NOM_ECOLE" goes to :c1 and "WEB_URL" to :c12. A code
    // added here needs its own parameter in the IN list above.
    const QStringList codes{"NOM_ECOLE", "NOM_OFFIC", "ADRS_ECOLE", "NUM_ECOLE",  "CP_ECOLE", "LOCA_ECOLE",
                            "TEL_ECOLE", "DIR_NOM",   "DIR_PRENOM", "DIR_TITRE", "FASE",     "WEB_URL"};
    for (int i = 0; i < codes.size(); ++i)
        q.ParamByName(QStringLiteral("c%1").arg(i + 1)).SetAsString(codes[i]);
    q.Open();
    QHash<QString, QString> v;
    // The codes are trimmed so that padded ones still match the lookups below; the values are kept
    // as stored. If a code came twice, the last row read would win.
    for (q.First(); !q.Eof(); q.Next())
        v.insert(q.Fields(0).AsString().trimmed(), q.Fields(1).AsString());
    TValeursEcole e;
    e.NomEcole = v.value(QStringLiteral("NOM_ECOLE"));
    e.NomOfficiel = v.value(QStringLiteral("NOM_OFFIC"));
    e.Adresse = v.value(QStringLiteral("ADRS_ECOLE"));
    e.Numero = v.value(QStringLiteral("NUM_ECOLE"));
    e.CodePostal = v.value(QStringLiteral("CP_ECOLE"));
    e.Localite = v.value(QStringLiteral("LOCA_ECOLE"));
    e.Telephone = v.value(QStringLiteral("TEL_ECOLE"));
    e.DirNom = v.value(QStringLiteral("DIR_NOM"));
    e.DirPrenom = v.value(QStringLiteral("DIR_PRENOM"));
    // A title that is not a number becomes 0, and DirectionTitle then receives that 0.
    e.DirTitre = v.value(QStringLiteral("DIR_TITRE")).trimmed().toInt();
    e.Fase = v.value(QStringLiteral("FASE"));
    e.AdresseWeb = v.value(QStringLiteral("WEB_URL"));
    return e;
}

namespace {

// The name must be spelled as the models cite it: "NomEleve" here is "[NomEleve]" there.
void ImpressionPose(QTreeWidgetItem *noeud, const QString &nom, const QString &valeur)
{
    SetReportItemField(noeud, nom, valeur);
}

// The values every attestation gives a pupil.
QTreeWidgetItem *ImpressionNoeudAttestation(QTreeWidget *arbre, TEleve &eleve, const QString &libelleOfficiel)
{
    // One copy of the current study row serves both dates below.
    const tEtudeEleve etude = eleve.GetEtude();
    QTreeWidgetItem *n = AddReportItem(arbre, nullptr, eleve.NOM.toUpper() + QLatin1Char(' ') + eleve.PRENOM);
    ImpressionPose(n, QStringLiteral("NomEleve"), eleve.NOM);
    ImpressionPose(n, QStringLiteral("PrenomEleve"), eleve.PRENOM);
    ImpressionPose(n, QStringLiteral("LieuNaissance"), eleve.GetLieuNaissance());
    ImpressionPose(n, QStringLiteral("DateNaissance"), FormatDateLong(eleve.NAISSANCE_DATE));
    ImpressionPose(n, QStringLiteral("Sexe"), QString::number(eleve.GetInfo().Sexe));
    ImpressionPose(n, QStringLiteral("DateInscription"), FormatDateLong(etude.INSCRIPTION_DATE));
    ImpressionPose(n, QStringLiteral("DateSortie"), FormatDateLong(etude.DATE_SORTIE));
    // A pupil without a class still gets the level and type fields, with an empty text, so the set
    // of names on a node does not vary.
    const TClasse *classe = eleve.Classe;
    ImpressionPose(n, QStringLiteral("Niveau"), classe ? QString::number(classe->Niveau) : QString());
    ImpressionPose(n, QStringLiteral("OrientationEtude"), libelleOfficiel);
    ImpressionPose(n, QStringLiteral("FormeEnseignement"), eleve.GetLibelleForme());
    ImpressionPose(n, QStringLiteral("TypeEnseignement"),
                   classe ? QString::number(classe->TypeEnseignement) : QString());
    ImpressionPose(n, QStringLiteral("Section"), eleve.GetLibelleSection());
    return n;
}

// The pupil's class code gives the phrase first. Only when it yields nothing are the class's level
// and teaching type used, and without a class the result is empty.
QString ImpressionAnneeEtude(const TEleve &eleve)
{
    QString annee = GridCodeToYearPhrase(eleve.CLASSE_CODE);
    if (annee.isEmpty() && eleve.Classe)
        annee = StudyYearWords(eleve.Classe->Niveau, eleve.Classe->TypeEnseignement);
    return annee;
}

// Sets the school's own address first, then whatever the site of the pupil's class puts in its
// place. A pupil without a class keeps the school's values.
void ImpressionValeursEcole(QTreeWidgetItem *n, const TValeursEcole &v, const TEleve &eleve)
{
    ImpressionPose(n, QStringLiteral("NomEcoleOfficiel"), v.NomOfficiel);
    ImpressionPose(n, QStringLiteral("AdresseEcole"), v.Adresse + QLatin1Char(',') + v.Numero);
    ImpressionPose(n, QStringLiteral("CodePostalEcole"), v.CodePostal);
    ImpressionPose(n, QStringLiteral("CommuneEcole"), v.Localite);
    const TClasse *classe = eleve.Classe;
    if (!classe)
        return;
    // Runs after the general values on purpose: the seat's lines carry the same names and must be
    // the last ones set. The cooperating school's lines add names of their own.
    for (const QString &ligne :
         ValeursImplantationAttestation(classe->TypeEnseignement, classe->GetImplantation())) {
        // The cut is made at the first equals sign, so a value may contain others:
        // "AdresseEcole=A=B" gives the name "AdresseEcole" and the value "A=B".
        const qsizetype egal = ligne.indexOf(QLatin1Char('='));
        ImpressionPose(n, ligne.left(egal), ligne.mid(egal + 1));
    }
}

} // namespace

// Builds one kind of attestation: the model name, title and report variables first, then a node in
// the tree for each pupil kept. The pupils must not be null. Refused pupils and an empty outcome
// are told in the result, and the caller decides how to show them.
TAttestationConstruite ConstruitAttestation(QTreeWidget *arbre, TAttestation sorte, bool modeleAbsences,
                                            bool libelleLibre, const QList<TEleve *> &eleves,
                                            const TEcole &ecole, const TValeursEcole &valeurs,
                                            TDateTime aujourdhui)
{
    TAttestationConstruite r;
    const TDateTime finAnnee = ecole.GetDateFinAnnee();
    // Used by the regular and free attestations. The partial one is dated with the real day, as it
    // concerns pupils who have already left.
    const TDateTime dateDoc = DateDocumentAttestation(ecole.AnneeScolaire, ecole.AnneePassee, finAnnee, aujourdhui);
    // The head's four lines are common to the three kinds; each case adds them to its own
    // variables.
    QList<QString> direction{QStringLiteral("NomDirection=") + valeurs.DirNom,
                             QStringLiteral("PrenomDirection=") + valeurs.DirPrenom,
                             QStringLiteral("SexeDir=") + QString::number(valeurs.DirTitre),
                             QStringLiteral("TitreDirection=") + DirectionTitle(valeurs.DirTitre)};
    switch (sorte) {
    case TAttestation::Partielle:
        r.NomModele = QStringLiteral("AttestationFrequentationPartielle");
        r.Titre = QStringLiteral("Attestation de fréquentation partielle");
        r.Variables << QStringLiteral("NomEcoleOfficiel=") + valeurs.NomOfficiel
                    << QStringLiteral("AdresseEcole=") + valeurs.Adresse + QLatin1Char(',') + valeurs.Numero
                    << QStringLiteral("CodePostalEcole=") + valeurs.CodePostal
                    << QStringLiteral("CommuneEcole=") + valeurs.Localite << direction
                    << QStringLiteral("DateJour=") + FormatDateLong(aujourdhui);
        // Only the partial kind answers an empty choice with its own message. The two others go
        // through the loop without a node and end with the eligibility warning.
        if (eleves.isEmpty()) {
            r.Avertissement = QStringLiteral("Veuillez cocher un ou plusieurs élèves dans la liste.");
            return r;
        }
        break;
    case TAttestation::Reguliere:
        r.NomModele = QStringLiteral("AttestationFrequentationReguliere");
        r.Titre = QStringLiteral("Attestation de fréquentation régulière");
        r.Variables << direction << QStringLiteral("DateJour=") + FormatDateLong(dateDoc);
        break;
    case TAttestation::Libre:
        // The two flags are separate: modeleAbsences picks the model, while libelleLibre changes
        // TypeLibelle and the wording of the free period.
        r.NomModele = modeleAbsences ? QStringLiteral("AttestationFrequentationLibreAbsenceCEFA")
                                     : QStringLiteral("AttestationFrequentationLibre");
        r.Titre = QStringLiteral("Attestation de fréquentation élève libre");
        r.Variables << direction << QStringLiteral("FinAnneeScolaire=") + FormatDateLong(finAnnee)
                    << QStringLiteral("DateJour=") + FormatDateLong(dateDoc)
                    << QStringLiteral("TypeLibelle=") + (libelleLibre ? QStringLiteral("1") : QStringLiteral("0"));
        break;
    }

    int noeuds = 0;
    QList<int> vus; // a pupil both chosen and in a chosen class is checked once
    for (TEleve *eleve : eleves) {
        if (vus.contains(eleve->ELEVE_ID))
            continue;
        // Noted before the decision, so that a pupil met twice gives one refusal message and not
        // two.
        vus << eleve->ELEVE_ID;
        const QString libelle = eleve->GetLibelleOfficielGrille();
        const tEtudeEleve etude = eleve->GetEtude();
        TEtatAttestationImpression etat;
        etat.Sorti = eleve->FlgSortie;
        etat.Libre = etude.FlgDateLibre;
        etat.Niveau = eleve->Classe ? QString::number(eleve->Classe->Niveau) : QString();
        etat.LibelleOfficiel = libelle;
        const TDecisionAttestation decision = DecideAttestation(sorte, etat);
        // One refusal does not stop the others: the message is kept, and the remaining pupils
        // still get their node.
        if (decision == TDecisionAttestation::Refuse) {
            r.Refus << QStringLiteral("Le libellé officiel de la grille de l'élève ") + eleve->GetNomPrenom() +
                           QStringLiteral(" n'a pas été complété dans QUIO.\r\n\r\nVeuillez indiquer le libellé "
                                          "officiel de la grille ") +
                           eleve->CLASSE_CODE + QLatin1Char(' ') + eleve->GRILLE_CODE +
                           QStringLiteral(" dans le module \"gestion des grilles\" des paramètres d'QUIO.");
            continue;
        }
        if (decision == TDecisionAttestation::Ecarte)
            continue;
        ++noeuds;
        QTreeWidgetItem *n = ImpressionNoeudAttestation(arbre, *eleve, libelle);
        // The partial attestation needs no school values on the node, since they are already in
        // the report variables. It leaves the loop here, before the fields of the two other kinds.
        if (sorte == TAttestation::Partielle) {
            ImpressionPose(n, QStringLiteral("AnneeEtude"), GetOfficialYearLabel(eleve->CLASSE_CODE));
            TAbsences *absences = eleve->GetAbsences();
            // Counts the unjustified half-days between entry and exit. TotAbs adds the number the
            // pupil arrived with: 6 counted here and 4 from before give TotAbsEcole 6 and TotAbs
            // 10.
            const int nonJustifiees = absences->CountHalfDaysUnjustified(etude.INSCRIPTION_DATE, etude.DATE_SORTIE);
            ImpressionPose(n, QStringLiteral("TotAbsEcole"), QString::number(nonJustifiees));
            ImpressionPose(n, QStringLiteral("TotAbs"), QString::number(nonJustifiees + absences->GetAbsenceInit()));
            continue;
        }
        ImpressionPose(n, QStringLiteral("AnneeEtude"), ImpressionAnneeEtude(*eleve));
        ImpressionPose(n, QStringLiteral("AnneeScolaire"), QString::number(eleve->AnneeScolaire));
        ImpressionPose(n, QStringLiteral("DateDebutAnnee"), FormatDayMonthLong(ecole.GetDateDebutAnnee()));
        ImpressionValeursEcole(n, valeurs, *eleve);
        if (sorte == TAttestation::Reguliere) {
            // Either the class or the pupil's own status is enough. The negative is an empty text
            // and not "0", because the model makes its DASPA paragraph depend on this field.
            const bool daspa = (eleve->Classe && eleve->Classe->IsCodeDASPA()) || eleve->IsIntegre();
            ImpressionPose(n, QStringLiteral("EleveDaspa"), daspa ? QStringLiteral("1") : QString());
            ImpressionPose(n, QStringLiteral("Fase"), valeurs.Fase);
            continue;
        }
        // The day before the change is the last one as a regular pupil. With DATE_LIBRE on 10
        // January, DateLibre is 9 January and closes the regular period, while DateLibreReelle
        // stays 10 January.
        ImpressionPose(n, QStringLiteral("DateLibre"), FormatDateLong(etude.DATE_LIBRE - 1.0));
        ImpressionPose(n, QStringLiteral("DateLibreReelle"), FormatDateLong(etude.DATE_LIBRE));
        // Whole days are compared, and 0 or less stands for no exit date. An exit before the end
        // of the year closes both the period and the attestation. Without an exit the period runs
        // to the end of the year, but the attestation is closed at the document's own date.
        const int sortie = int(etude.DATE_SORTIE.Value());
        QString fin, finAttestation;
        if (sortie > 0 && sortie < int(finAnnee.Value())) {
            fin = finAttestation = FormatDateLong(etude.DATE_SORTIE);
        } else if (sortie <= 0) {
            fin = FormatDateLong(finAnnee);
            finAttestation = FormatDateLong(dateDoc);
        } else if (ecole.AnneePassee) {
            fin = finAttestation = FormatDateLong(finAnnee);
        }
        // The dates are the same either way; only the word for the pupil's status changes with
        // libelleLibre.
        const QString statut = libelleLibre ? QStringLiteral("libre") : QStringLiteral("régulièrement inscrit");
        ImpressionPose(n, QStringLiteral("TexteEleveLibre"),
                       QStringLiteral("-         d'élève ") + statut + QStringLiteral(", du ") +
                           FormatDateLong(etude.DATE_LIBRE) + QStringLiteral(" au ") + fin);
        ImpressionPose(n, QStringLiteral("DateFinAttestation"), finAttestation);
    }
    // The warning is for a run in which nobody was eligible. If at least one pupil was refused,
    // that message already explains the missing document, and a second one would mislead.
    if (noeuds == 0 && r.Refus.isEmpty()) {
        switch (sorte) {
        case TAttestation::Partielle:
            r.Avertissement = QStringLiteral(
                "Seul les élèves réguliers ayant quitté l'établissement sont éligibles à cette attestation.\r\n\r\n"
                "Veuillez indiquer la date de sortie de d'élève dans l'onglet \"études en cours\".");
            break;
        case TAttestation::Reguliere:
            r.Avertissement = QStringLiteral("Seul les élèves réguliers sont éligibles à cette attestation.");
            break;
        case TAttestation::Libre:
            r.Avertissement = QStringLiteral(
                "Seul les élèves libres sont éligibles à cette attestation.\r\n\r\nVeuillez indiquer le statut "
                "d'élève libre dans l'onglet \"études en cours\".");
            break;
        }
    }
    return r;
}

// Builds a class node with its pupils below it, the two levels that the "CarteFondamental" table
// prints. Returns the message to show, or an empty text when the tree is ready.
QString ConstruitListeIdentification(QTreeWidget *arbre, const TEcole &ecole, const QStringList &clesClasses,
                                     bool afficheSortis)
{
    if (clesClasses.isEmpty())
        return QStringLiteral("Ce document n'est disponible que pour une sélection de classe.");
    for (const QString &cle : clesClasses) {
        const TClasse *classe = ecole.GetClasseByKey(cle);
        if (!classe)
            continue;
        QTreeWidgetItem *nc = AddReportItem(arbre, nullptr, cle);
        ImpressionPose(nc, QStringLiteral("Classe"), classe->GetLibelle());
        for (int i = 0; i < classe->NbEleves(); ++i) {
            const TEleve *eleve = classe->GetEleve(i);
            // Here the caller decides whether departed pupils appear, as in
            // SelectionImpressionEtudiant.
            if (!eleve || (eleve->FlgSortie && !afficheSortis))
                continue;
            QTreeWidgetItem *ne = AddReportItem(arbre, nc, eleve->GetNomPrenom());
            ImpressionPose(ne, QStringLiteral("Nom"), eleve->NOM.toUpper());
            ImpressionPose(ne, QStringLiteral("Prenom"), eleve->PRENOM);
            ImpressionPose(ne, QStringLiteral("Matricule"), eleve->GetMatricule());
            // The id is kept as plain item data, not as a report field, so code that wants it must
            // read this same role.
            ne->setData(0, Qt::UserRole + 41, eleve->ELEVE_ID);
        }
    }
    return QString();
}

// Makes one letter for each pupil who has a password. Pupils without one are passed over silently
// as long as someone else has one: three pupils with a single password give one letter and no
// message.
QString ConstruitLettreAcces(QTreeWidget *arbre, const QList<TEleve *> &eleves, TDateTime aujourdhui)
{
    if (eleves.isEmpty())
        return QStringLiteral("Veuillez cocher un ou plusieurs élèves dans la liste.");
    // A single pupil without access gets a message about that pupil, instead of the general one
    // below.
    if (eleves.size() == 1 && eleves.constFirst()->GetMailPassword().isEmpty())
        return QStringLiteral("Cet élève ne possède aucun accès au module des engagments.\r\nVeuillez activer "
                              "l'accès au module des engagements dans l'onglet divers.");
    int noeuds = 0;
    for (TEleve *eleve : eleves) {
        const QString motPasse = eleve->GetMailPassword();
        if (motPasse.isEmpty())
            continue;
        ++noeuds;
        QTreeWidgetItem *n = AddReportItem(arbre, nullptr, eleve->GetNomPrenom());
        // The field names speak of a teacher but hold the pupil's data; they are the names the
        // "DocumentPlateforme" model cites.
        ImpressionPose(n, QStringLiteral("NomProfesseur"), eleve->NOM.toUpper());
        ImpressionPose(n, QStringLiteral("PrenomProfesseur"), eleve->PRENOM);
        ImpressionPose(n, QStringLiteral("Classe"), eleve->Classe ? eleve->Classe->GetLibelle() : QString());
        ImpressionPose(n, QStringLiteral("DateJourLong"), FormatDateLong(aujourdhui));
        ImpressionPose(n, QStringLiteral("MotPasseProf"), motPasse);
        ImpressionPose(n, QStringLiteral("LoginProf"), eleve->GetCodeLogin());
    }
    if (noeuds == 0)
        return QStringLiteral("Aucun élève possédant un accès au module des engagments n'a été trouvé.\r\nVeuillez "
                              "activer l'accès au module des engagements dans l'onglet divers.");
    return QString();
}

// Gives the ids of the pupils a letter is meant for. Only sousFamille 1 filters; with any other
// value everyone is kept, in the order received.
QStringList ElevesCourrierImpayes(const QList<TEleve *> &eleves, int sousFamille)
{
    QStringList ids;
    for (const TEleve *eleve : eleves) {
        if (sousFamille == 1) {
            TQuery q(DataModule1->DBItm);
            q.SQL().Add(QStringLiteral("SELECT BIBLIO_PAYE FROM INFO_ELEVE WHERE ELEVE_ID = :id"));
            q.ParamByName(QStringLiteral("id")).SetAsInteger(eleve->ELEVE_ID);
            q.Open();
            // A pupil drops out only if BIBLIO_PAYE holds some text. No row, a null or mere spaces
            // all count as unpaid and keep the pupil in the list.
            if (!q.IsEmpty() && !q.Fields(0).IsNull() && !q.Fields(0).AsString().trimmed().isEmpty())
                continue;
        }
        ids << QString::number(eleve->ELEVE_ID);
    }
    return ids;
}

// Gives one line per school year, oldest first, with the class of the year's first enrolment. Rows
// for 2022 in 3A, then 2022 in 3B, then 2023 in 4A give "2022 - 2023" with 3A and "2023 - 2024"
// with 4A.
QList<QPair<QString, QString>> HistoriqueAnneesClasses(QList<tEtudeEleve> etudes)
{
    // The list came by value, so sorting it does not touch the caller's. A stable sort keeps rows
    // of the same date in their incoming order, which settles the class retained when a year has
    // two of them.
    std::stable_sort(etudes.begin(), etudes.end(), [](const tEtudeEleve &a, const tEtudeEleve &b) {
        return a.INSCRIPTION_DATE.Value() < b.INSCRIPTION_DATE.Value();
    });
    QList<QPair<QString, QString>> lignes;
    QList<int> annees;
    for (const tEtudeEleve &e : etudes) {
        if (annees.contains(e.ANNEE_SCOLAIRE))
            continue;
        annees << e.ANNEE_SCOLAIRE;
        lignes << qMakePair(QStringLiteral("%1 - %2").arg(e.ANNEE_SCOLAIRE).arg(e.ANNEE_SCOLAIRE + 1), e.CLASSE_CODE);
    }
    return lignes;
}

// Fills the data shared by the enrolment sheet and the register: a node per class and a line per
// pupil present. Returns a message when no key leads to a class, before the school's parameters
// are read.
QString ConstruitRegistreMatricule(TReportDataTree &arbre, const TEcole &ecole, const QStringList &clesClasses)
{
    QList<const TClasse *> classes;
    for (const QString &cle : clesClasses)
        if (const TClasse *classe = ecole.GetClasseByKey(cle))
            classes << classe;
    if (classes.isEmpty())
        return QStringLiteral("Ce rapport concerne uniquement les classes.\r\nVeuillez sélectionner une ou plusieurs "
                              "classes dans la liste.");
    const TValeursEcole v = LitValeursEcole();
    const QString annee = QStringLiteral("%1-%2").arg(ecole.AnneeScolaire).arg(ecole.AnneeScolaire + 1);
    // Declared outside the class loop, so the numbering runs on: after a first class of 20 pupils,
    // the next one starts at 21.
    int numero = 0;
    for (const TClasse *classe : classes) {
        TReportDataNode noeud;
        noeud.Values << QStringLiteral("NomEcoleFull=") + v.NomOfficiel
                     << QStringLiteral("AdresseEcole=") + v.Adresse + QLatin1Char(' ') + v.Numero
                     << QStringLiteral("CPEcole=") + v.CodePostal << QStringLiteral("LocaliteEcole=") + v.Localite
                     << QStringLiteral("AnneeScolaire=") + annee;
        // The page heading prints before any class is current.
        if (arbre.Variables.isEmpty())
            arbre.Variables = noeud.Values;
        // Added after the copy into Variables, so the page heading does not inherit the name of
        // the first class.
        noeud.Values << QStringLiteral("Classe=") + classe->GetLibelle();
        for (int i = 0; i < classe->NbEleves(); ++i) {
            TEleve *eleve = classe->GetEleve(i);
            // Pupils who have left are skipped without an option here, and they use up no number.
            if (!eleve || eleve->FlgSortie)
                continue;
            const tEtudeEleve etude = eleve->GetEtude();
            const tAdresseEleve adresse = eleve->GetAdresse();
            const tInfoEleve info = eleve->GetInfo();
            const QString deux = QStringLiteral("  "), six = QStringLiteral("      ");
            // Each entry is "Name=value". Observations joins the year, the class codes, and the
            // religion and language codes: two spaces within a group, six between groups. An empty
            // code leaves its spaces in place.
            QStringList ligne{
                QStringLiteral("NomEleve=") + eleve->NOM.toUpper(),
                QStringLiteral("PrenomEleve=") + eleve->PRENOM,
                QStringLiteral("MatriculeEleve=") + eleve->GetMatricule(),
                QStringLiteral("NationaliteEleve=") + info.CODE_NATIONALITE,
                QStringLiteral("LieuNaissanceEleve=") + eleve->GetLieuNaissance(),
                QStringLiteral("DateNaissanceEleve=") + FormatDateLong(eleve->NAISSANCE_DATE),
                QStringLiteral("NomResponsable=") + adresse.NOM_RESP,
                QStringLiteral("PrenomResponsable=") + adresse.PRENOM_RESP,
                QStringLiteral("AdresseResponsable=") + adresse.ADRESSE,
                QStringLiteral("NumeroResponsable=") + adresse.NUMERO,
                QStringLiteral("CodePostalResponsable=") + adresse.CODE_POSTAL,
                QStringLiteral("LocaliteResponsable=") + adresse.LOCALITE,
                QStringLiteral("DateInscriptionEleve=") + FormatDateShort(etude.INSCRIPTION_DATE),
                QStringLiteral("Observations=") + annee + six + etude.CLASSE_CODE + deux + etude.GRILLE_CODE + deux +
                    etude.SOUS_CLASSE + six + etude.CODE_RELIGION + deux + etude.CODE_LANGUE + deux +
                    etude.CODE_LANGUE_2 + deux + etude.CODE_LANGUE_3,
                QStringLiteral("ClasseEleve=") + etude.CLASSE_CODE,
                QStringLiteral("DateNaissanceShortEleve=") + FormatDateShort(eleve->NAISSANCE_DATE),
                QStringLiteral("Numero=") + QString::number(++numero),
                QStringLiteral("PaysNaissanceCompletEleve=") + CountryNameOfCode(info.CODE_PAYS_NAIS),
                QStringLiteral("LieuNaissanceShortEleve=") + info.LIEU_NAISSANCE,
            };
            const auto historique = HistoriqueAnneesClasses(eleve->GetHistoriqueEtudes());
            // The numbers start at 1 with the oldest year. The built-in register model cites 1 to
            // 4; lines beyond that are in the data for a model that names them.
            for (int n = 0; n < historique.size(); ++n)
                ligne << QStringLiteral("AnScolaireHis%1=").arg(n + 1) + historique[n].first
                      << QStringLiteral("ClasseHis%1=").arg(n + 1) + historique[n].second;
            noeud.AddLigne(ligne);
        }
        // The node is added once its lines are complete. A class without any pupil present still
        // gets one, with its heading values only.
        arbre.AddNode(noeud);
    }
    return QString();
}

namespace {

// The attestations' common lines: the pupil's studies.
void ImpressionEtudes(TDocumentLayout &d)
{
    // The second argument is the field the line depends on, so a pupil without a section, for
    // instance, gets no bare "Section :" label.
    d.Detail(QStringLiteral("Année d'études : [AnneeEtude]"), QStringLiteral("[AnneeEtude]"));
    d.Detail(QStringLiteral("Forme d'enseignement : [FormeEnseignement]"), QStringLiteral("[FormeEnseignement]"));
    d.Detail(QStringLiteral("Orientation d'études : [OrientationEtude]"), QStringLiteral("[OrientationEtude]"));
    d.Detail(QStringLiteral("Section : [Section]"), QStringLiteral("[Section]"));
}

// A CEFA pupil's cooperating school, when the site names one.
void ImpressionEcoleCooperante(TDocumentLayout &d)
{
    // The whole line depends on the name alone. That field is set only for teaching type 5, so the
    // call can stay in models used for every pupil.
    d.Detail(QStringLiteral("École coopérante : [NomEcoleCooperante], [AdresseEcoleCooperante], "
                            "[CodePostalEcoleCooperante] [CommuneEcoleCooperante]"),
             QStringLiteral("[NomEcoleCooperante]"));
}

// Closes the attestations, so it is called last. CommuneEcole comes from the pupil's node for the
// regular and free kinds, and from the report variables for the partial one; DateJour is a
// variable for all three.
void ImpressionSignature(TDocumentLayout &d)
{
    d.Paragraph(QStringLiteral("La présente attestation est délivrée pour servir et valoir ce que de droit."));
    d.DatePlace(QStringLiteral("Fait à [CommuneEcole], le [DateJour]."));
    d.Signature(QStringLiteral("[TitreDirection]"), QStringLiteral("[PrenomDirection] [NomDirection]"));
}

// Ends with a comma and a space because each attestation goes on with the same sentence: its own
// text must start with a verb in lower case.
const QString kImpressionAtteste = QStringLiteral(
    "[TitreDirection] de l'établissement atteste que l'élève [NomEleve] [PrenomEleve], né(e) à [LieuNaissance] "
    "le [DateNaissance], ");

} // namespace

// Lays out the built-in model for a name, then lets SchoolOrBuiltInTemplate choose between it and
// the school's own. The attestation names tested here must stay those that ConstruitAttestation
// puts in NomModele; another spelling ends in the last branch.
QByteArray ModeleImpressionEtudiant(const QString &nomModele)
{
    TLetterhead ecole;
    ecole.Nom = QStringLiteral("[NomEcoleOfficiel]");
    ecole.Adresse = QStringLiteral("[AdresseEcole]");
    ecole.Localite = QStringLiteral("[CodePostalEcole] [CommuneEcole]");
    const QString donnees = QStringLiteral("MasterDataSet");
    QByteArray modele;
    if (nomModele == QLatin1String("AttestationFrequentationReguliere")) {
        TDocumentLayout d(nomModele, QStringLiteral("Attestation de fréquentation régulière"));
        // Has to be set before Letter receives the letterhead. Only this model shows it, as only
        // the regular attestation's nodes carry a Fase value.
        ecole.Fase = QStringLiteral("FASE : [Fase]");
        d.Letter(donnees, ecole);
        d.Paragraph(kImpressionAtteste +
                    QStringLiteral("est inscrit(e) dans l'établissement en qualité d'élève régulier(ère) depuis le "
                                   "[DateInscription] et en fréquente régulièrement les cours durant l'année "
                                   "scolaire qui a commencé le [DateDebutAnnee] [AnneeScolaire]."));
        // The last argument ties the paragraph to EleveDaspa, which is "1" or empty.
        d.Paragraph(QStringLiteral("L'élève est inscrit(e) dans un dispositif d'accueil et de scolarisation des "
                                   "élèves primo-arrivants (DASPA)."),
                    false, QStringLiteral("[EleveDaspa]"));
        ImpressionEtudes(d);
        ImpressionEcoleCooperante(d);
        ImpressionSignature(d);
        modele = d.Json();
    } else if (nomModele == QLatin1String("AttestationFrequentationPartielle")) {
        TDocumentLayout d(nomModele, QStringLiteral("Attestation de fréquentation partielle"));
        d.Letter(donnees, ecole);
        d.Paragraph(kImpressionAtteste +
                    QStringLiteral("a fréquenté l'établissement en qualité d'élève régulier(ère) du "
                                   "[DateInscription] au [DateSortie]."));
        ImpressionEtudes(d);
        // These two lines depend on no field: a total of 0 is information too and must be printed.
        d.Detail(QStringLiteral("Demi-jours d'absence injustifiée dans l'établissement : [TotAbsEcole]"));
        d.Detail(QStringLiteral(
            "Demi-jours d'absence injustifiée, absences antérieures à l'inscription comprises : [TotAbs]"));
        ImpressionSignature(d);
        modele = d.Json();
    } else if (nomModele == QLatin1String("AttestationFrequentationLibre") ||
               nomModele == QLatin1String("AttestationFrequentationLibreAbsenceCEFA")) {
        // Both free models share this layout, and the absence one differs by a single paragraph.
        // The model name is passed on, so each keeps its own identity.
        TDocumentLayout d(nomModele, QStringLiteral("Attestation de fréquentation élève libre"));
        d.Letter(donnees, ecole);
        d.Paragraph(kImpressionAtteste +
                    QStringLiteral("a fréquenté l'établissement durant l'année scolaire qui a commencé le "
                                   "[DateDebutAnnee] [AnneeScolaire], en qualité :"));
        // The two lines form one timeline: the regular period ends on DateLibre, the day before,
        // and TexteEleveLibre takes over on the day of the change with its status and end already
        // worded.
        d.Detail(QStringLiteral("-         d'élève régulier(ère), du [DateInscription] au [DateLibre] ;"));
        d.Detail(QStringLiteral("[TexteEleveLibre]."));
        if (nomModele == QLatin1String("AttestationFrequentationLibreAbsenceCEFA"))
            d.Paragraph(QStringLiteral(
                "L'élève a perdu la qualité d'élève régulier(ère) le [DateLibreReelle] en raison de ses "
                "absences injustifiées."));
        ImpressionEtudes(d);
        ImpressionEcoleCooperante(d);
        d.Paragraph(QStringLiteral("Situation arrêtée au [DateFinAttestation] ; l'année scolaire se termine le "
                                   "[FinAnneeScolaire]."));
        ImpressionSignature(d);
        modele = d.Json();
    } else if (nomModele == QLatin1String("DocumentPlateforme")) {
        // The letterhead and the site address are not among the values ConstruitLettreAcces puts
        // on its nodes, so the report's variables have to supply them. The names also differ from
        // the attestations': CPEcole here, CodePostalEcole there.
        TDocumentLayout d(nomModele, QStringLiteral("Document d'accès au module des engagements"));
        TLetterhead lettre;
        lettre.Nom = QStringLiteral("[NomEcole]");
        lettre.Adresse = QStringLiteral("[AdresseEcole]");
        lettre.Localite = QStringLiteral("[CPEcole] [LocaliteEcole]");
        lettre.Telephone = QStringLiteral("Tél. : [TelephoneEcole]");
        d.Letter(donnees, lettre);
        d.Paragraph(QStringLiteral("[PrenomProfesseur] [NomProfesseur], classe [Classe]"), true);
        d.Paragraph(QStringLiteral("Voici les données qui vous permettent de vous connecter au module des "
                                   "engagements :"));
        d.Detail(QStringLiteral("Adresse du site : [AdresseWeb]"));
        d.Detail(QStringLiteral("Identifiant : [LoginProf]"));
        d.Detail(QStringLiteral("Mot de passe : [MotPasseProf]"));
        d.Paragraph(QStringLiteral("Ces données sont personnelles : conservez-les et ne les communiquez à "
                                   "personne."));
        d.DatePlace(QStringLiteral("[LocaliteEcole], le [DateJourLong]."));
        modele = d.Json();
    } else if (nomModele == QLatin1String("CarteFondamental")) {
        TDocumentLayout d(nomModele, QStringLiteral("Liste d'identification"));
        TLetterhead entete;
        entete.Nom = QStringLiteral("[NomEcole]");
        entete.Logo = false;
        d.List(entete, QStringLiteral("Année scolaire [AnneeScolaire]"));
        // The class is the master level and its pupils the detail, as ConstruitListeIdentification
        // nests them. The photo column cites no field; the others use the three names set on each
        // pupil's node.
        d.Table(donnees, QStringLiteral("Classe : [Classe]"), QStringLiteral("DetailDataSet"),
                {{QStringLiteral("Photo"), QString(), 24, true},
                 {QStringLiteral("N°"), QStringLiteral("[LINE#]"), 10},
                 {QStringLiteral("Nom"), QStringLiteral("[Nom]"), 55},
                 {QStringLiteral("Prénom"), QStringLiteral("[Prenom]"), 55},
                 {QStringLiteral("Matricule"), QStringLiteral("[Matricule]"), 40}},
                30);
        modele = d.Json();
    } else if (nomModele == QLatin1String("FicheInscription") || nomModele == QLatin1String("CahierMatricule")) {
        // Two documents from the same data, that of ConstruitRegistreMatricule. The flag changes
        // the title, the columns and the last figure given to Table, while the heading is common.
        const bool fiche = nomModele == QLatin1String("FicheInscription");
        TDocumentLayout d(nomModele, fiche ? QStringLiteral("Fiche d'inscription") : QStringLiteral("Cahier de matricule"),
                          true);
        TLetterhead entete;
        // The heading's values come from the variables copied from the first class node, as no
        // class is current yet when it prints.
        entete.Nom = QStringLiteral("[NomEcoleFull]");
        entete.Adresse = QStringLiteral("[AdresseEcole] – [CPEcole] [LocaliteEcole]");
        entete.Logo = false;
        d.List(entete, QStringLiteral("Année scolaire [AnneeScolaire]"));
        const QString responsable = QStringLiteral("[NomResponsable] [PrenomResponsable]");
        const QString adresse = QStringLiteral(
            "[AdresseResponsable] [NumeroResponsable], [CodePostalResponsable] [LocaliteResponsable]");
        QList<TLayoutColumn> colonnes;
        if (fiche)
            colonnes = {{QStringLiteral("N°"), QStringLiteral("[Numero]"), 9},
                        {QStringLiteral("Nom"), QStringLiteral("[NomEleve]"), 28},
                        {QStringLiteral("Prénom"), QStringLiteral("[PrenomEleve]"), 24},
                        {QStringLiteral("Matricule"), QStringLiteral("[MatriculeEleve]"), 22},
                        {QStringLiteral("Naissance"), QStringLiteral("[DateNaissanceEleve] à [LieuNaissanceEleve]"), 42},
                        {QStringLiteral("Nationalité"), QStringLiteral("[NationaliteEleve]"), 17},
                        {QStringLiteral("Responsable"), responsable, 36},
                        {QStringLiteral("Adresse du responsable"), adresse, 54},
                        {QStringLiteral("Classe"), QStringLiteral("[ClasseEleve]"), 16},
                        {QStringLiteral("Inscrit(e) le"), QStringLiteral("[DateInscriptionEleve]"), 22}};
        else
            colonnes = {{QStringLiteral("N°"), QStringLiteral("[Numero]"), 9},
                        {QStringLiteral("Matricule"), QStringLiteral("[MatriculeEleve]"), 20},
                        {QStringLiteral("Nom et prénom"), QStringLiteral("[NomEleve] [PrenomEleve]"), 36},
                        {QStringLiteral("Né(e) le"), QStringLiteral("[DateNaissanceShortEleve]"), 19},
                        {QStringLiteral("Lieu de naissance"), QStringLiteral("[LieuNaissanceShortEleve]"), 24},
                        {QStringLiteral("Pays de naissance"), QStringLiteral("[PaysNaissanceCompletEleve]"), 24},
                        {QStringLiteral("Nat."), QStringLiteral("[NationaliteEleve]"), 11},
                        {QStringLiteral("Responsable et adresse"), responsable + QStringLiteral(", ") + adresse, 50},
                        {QStringLiteral("Inscrit(e) le"), QStringLiteral("[DateInscriptionEleve]"), 19},
                        {QStringLiteral("Observations"), QStringLiteral("[Observations]"), 36},
                        {QStringLiteral("Années scolaires"),
                         QStringLiteral("[AnScolaireHis1] [ClasseHis1] [AnScolaireHis2] [ClasseHis2] "
                                        "[AnScolaireHis3] [ClasseHis3] [AnScolaireHis4] [ClasseHis4]"),
                         29}};
        // The data sets bear an "fr" prefix here, unlike the "MasterDataSet" and "DetailDataSet"
        // of the other models, so the caller must register this report's data under these names.
        d.Table(QStringLiteral("frMasterDataSet"), QStringLiteral("Classe : [Classe]"),
                QStringLiteral("frDetailDataSet"), colonnes, fiche ? 12 : 16);
        modele = d.Json();
    } else {
        // A name this window does not print: an empty list, refused by the engine.
        TDocumentLayout d(nomModele, nomModele);
        d.Letter(donnees, ecole);
        modele = d.Json();
    }
    // The built-in layout is prepared in every case and passed along with the name, so there is
    // always a model to fall back on.
    return SchoolOrBuiltInTemplate(nomModele, modele);
}
