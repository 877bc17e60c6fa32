/*
 * Assembles class-council documents as trees of named fields: a pupil's competences not acquired,
 * his remediations, and the minutes of a council grouped by class. NoeudEleveConseil makes the
 * identity node that both recap builders start from, and PagesCompetencesNonAcquises chains those
 * builders over a list of pupils. DonneesProcesVerbal works separately and takes its closing text
 * from GetConclusion. Councils are looked up by date on the pupil and released once read, except
 * for the pupil passed as eleveAffiche, whose councils stay loaded.
 */
#include "pedagogy/ImpressionConseil.h"

#include "core/GlobalRecords.h"
#include "core/base/DateRoutines.h"
#include "model/evaluation/Class_BulletinsEleves.h"
#include "model/evaluation/Class_ClassesBulletins.h"
#include "model/evaluation/Class_Competences.h"
#include "model/evaluation/Class_ConseilsClasse.h"
#include "model/school/Classe_Matieres.h"
#include "model/school/Classe_Professeurs.h"
#include "model/school/QUIOCLASSE.h"
#include "model/student/Class_Eleve.h"
#include "reportcard/PanneauPIA.h"

#include <QHash>

namespace {

// Codes are trimmed and upper-cased before the lookup, so the tables' keys must be upper case: " n
// " finds "N". An unknown or empty code gives an empty label.
QString LibelleCodeConseil(const QHash<QString, QString> &table, const QString &code)
{
    return table.value(code.trimmed().toUpper());
}

QString NomProfesseurConseil(const TProfesseur *p)
{
    return p ? p->GetDisplayName() : QString();
}

// Used by the two recap builders. The minutes fill fields of the same names from other sources, so
// a change here does not reach them.
void PoseEcoleConseil(TDocumentDeliberation &page, TEcole &ecole)
{
    page.Pose(QStringLiteral("NomEcole"), GlobalParams.NOM_OFFIC);
    page.Pose(QStringLiteral("AnneeScolaire"), ecole.GetLibelleAnneeScolaire());
}

} // namespace

// The table is built on the first call and then reused. The same letter can mean something else in
// LibelleReligion, so the two tables cannot be merged: "C" is "Chinois" here and "Catholique"
// there.
QString LibelleLangue(const QString &code)
{
    static const QHash<QString, QString> langues = {{QStringLiteral("N"), QStringLiteral("Néerlandais")},
                                                    {QStringLiteral("A"), QStringLiteral("Anglais")},
                                                    {QStringLiteral("D"), QStringLiteral("Allemand")},
                                                    {QStringLiteral("E"), QStringLiteral("Espagnol")},
                                                    {QStringLiteral("I"), QStringLiteral("Italien")},
                                                    {QStringLiteral("R"), QStringLiteral("Russe")},
                                                    {QStringLiteral("C"), QStringLiteral("Chinois")},
                                                    {QStringLiteral("B"), QStringLiteral("Arabe")}};
    return LibelleCodeConseil(langues, code);
}

QString LibelleReligion(const QString &code)
{
    static const QHash<QString, QString> religions = {{QStringLiteral("M"), QStringLiteral("Morale")},
                                                      {QStringLiteral("C"), QStringLiteral("Catholique")},
                                                      {QStringLiteral("I"), QStringLiteral("Islamique")},
                                                      {QStringLiteral("J"), QStringLiteral("Israélite")},
                                                      {QStringLiteral("O"), QStringLiteral("Orthodoxe")},
                                                      {QStringLiteral("P"), QStringLiteral("Protestant")},
                                                      {QStringLiteral("E"), QStringLiteral("E.P.A.")},
                                                      {QStringLiteral("D"), QStringLiteral("CPC")}};
    return LibelleCodeConseil(religions, code);
}

// Walks the types on the outside and the council's remediations on the inside, so the text follows
// the order of the types and not that of entry. The label precedes only the first remediation of
// its type: label "X" with the texts "a" and "b" gives the pieces "X a" and " b", joined by a
// comma. A remediation whose type is not in the school's list does not appear.
QString GetConclusion(TEcole &ecole, TConseilClasse &conseil)
{
    QString conclusion;
    TRemediationsTypes *types = ecole.GetRemediationsTypes();
    TRemediations *remediations = conseil.GetRemediations();
    if (!types || !remediations)
        return conclusion;
    TProfesseurs *professeurs = ecole.GetProfesseurs();
    TMatieres *matieres = ecole.GetMatieres();
    for (int t = 0; t < types->Count(); ++t) {
        const TRemediationType *type = types->GetItem(t);
        bool premiere = true;
        for (int i = 0; i < remediations->Count(); ++i) {
            const TRemediation *r = remediations->GetItem(i);
            // The linked type object decides when there is one; the stored id counts only for a
            // remediation without such a link.
            if (r->Type != type && !(r->Type == nullptr && r->TYPE_REMEDIATION_ID == type->Id))
                continue;
            QString piece = premiere ? type->LIBELLE : QString();
            premiere = false;
            // TYPE_CHAMPS tells which field completes the label: 1 the free text, 2 the subject, 3
            // the teacher. With any other value, or when the subject or teacher is not found, the
            // piece is the label alone, or empty from the second remediation of the type onwards.
            switch (type->TYPE_CHAMPS) {
            case 1:
                piece += QLatin1Char(' ') + r->TEXTE;
                break;
            case 2:
                if (const TMatiere *m = matieres ? matieres->FindById(r->MATIERE_ID) : nullptr)
                    piece += QLatin1Char(' ') + m->LIBELLE_OFFICIEL;
                break;
            case 3:
                if (const TProfesseur *p = professeurs ? professeurs->FindById(r->PROFESSEUR_ID) : nullptr)
                    piece += QLatin1Char(' ') + p->GetDisplayName();
                break;
            default:
                break;
            }
            // Blank pieces get no comma, so a repeated type without detail leaves no empty item in
            // the sentence.
            if (!conclusion.trimmed().isEmpty() && !piece.trimmed().isEmpty())
                conclusion += QStringLiteral(", ");
            conclusion += piece;
        }
    }
    return conclusion;
}

// The fields are set even when their value is empty, apart from "Titulaire", which is absent when
// the pupil has no class teacher.
TNoeudDocument NoeudEleveConseil(TEleve &eleve)
{
    TNoeudDocument racine(eleve.GetNomPrenom());
    const tEtudeEleve etude = eleve.GetEtude();
    racine.Pose(QStringLiteral("NomEleve"), eleve.GetNomMajuscule());
    racine.Pose(QStringLiteral("PrenomEleve"), eleve.PRENOM);
    racine.Pose(QStringLiteral("Sexe"), eleve.GetInfo().SEXE_TYPE);
    racine.Pose(QStringLiteral("LM1"), LibelleLangue(etude.CODE_LANGUE));
    racine.Pose(QStringLiteral("LM2"), LibelleLangue(etude.CODE_LANGUE_2));
    racine.Pose(QStringLiteral("LibelleReligion"), LibelleReligion(etude.CODE_RELIGION));
    racine.Pose(QStringLiteral("AncienneEcole"), etude.ANCIENNE_ECOLE);
    racine.Pose(QStringLiteral("Classe"), eleve.Classe ? eleve.Classe->GetLibelle() : QString());
    racine.Pose(QStringLiteral("DateNaissance"), FormatDateLong(eleve.NAISSANCE_DATE));
    racine.Pose(QStringLiteral("Age"), QString::number(eleve.GetAge()));
    if (const TProfesseur *titulaire = eleve.GetTitulaire())
        racine.Pose(QStringLiteral("Titulaire"), titulaire->GetDisplayName());
    return racine;
}

// Returns false when no competence is marked "NA". The page then already has its model, title and
// school fields but no node, so the caller should drop it.
bool BuildRecapCompetences(TEcole &ecole, TEleve &eleve, TDocumentDeliberation &page)
{
    page = TDocumentDeliberation();
    page.Modele = QStringLiteral("RecapitulatifCompetence");
    page.Titre = QStringLiteral("Récapitulatif des compétences");
    TNoeudDocument racine = NoeudEleveConseil(eleve);
    TBulletinEleve *bulletin = nullptr;
    // Both exceptions leave bulletin null, which skips the tree and leads to the false return
    // below.
    try {
        bulletin = eleve.GetBulletin();
    } catch (const ENoModeleBulletinAssigned &) {
        // Without a report card nothing can be not acquired.
    } catch (const ENoBulletinEleve &) {
    }
    if (bulletin) {
        // Links the competences before the tree is built, because the loop below skips entries
        // whose Competence is null.
        PanneauPIA::LieCompetences(bulletin, &ecole);
        const QList<PanneauPIA::TNoeudMatiere> matieres = PanneauPIA::Arbre(bulletin, {}, nullptr);
        for (const PanneauPIA::TNoeudMatiere &m : matieres) {
            TNoeudDocument matiere(m.Libelle);
            matiere.Pose(QStringLiteral("NomMatiere"), m.Libelle);
            for (const PanneauPIA::TNoeudCompetence &c : m.Competences) {
                // Headings are skipped along with results other than "NA". A subject is attached
                // to the pupil only if at least one competence remains under it.
                if (!c.Competence || c.Competence->Titre || c.Resultat != QLatin1String("NA"))
                    continue;
                TNoeudDocument n(c.Competence->Libelle);
                n.Pose(QStringLiteral("NumCompetence"), c.Competence->Numero);
                n.Pose(QStringLiteral("Competence"), c.Competence->Libelle);
                matiere.Enfants << n;
            }
            if (!matiere.Enfants.isEmpty())
                racine.Enfants << matiere;
        }
    }
    // Placed after the last use of the report card and of the tree built from it; nothing below
    // may go back to them.
    eleve.ReleaseBulletins();
    PoseEcoleConseil(page, ecole);
    // The root alone is no page.
    if (racine.Enfants.isEmpty())
        return false;
    page.Noeuds << racine;
    return true;
}

// The page is filled in both cases, and the result only tells whether the pupil has a council on
// that date. Without one, "Remediation" is empty and "SyntheseParent" is not set.
bool BuildRecapRemediation(TEcole &ecole, TEleve &eleve, TDateTime date, const TEleve *eleveAffiche,
                           TDocumentDeliberation &page)
{
    page = TDocumentDeliberation();
    page.Modele = QStringLiteral("Remediation");
    page.Titre = QStringLiteral("Récapitulatif des compétences");
    TNoeudDocument racine = NoeudEleveConseil(eleve);
    TConseilClasse *conseil = eleve.GetConseilsClasse()->FindByDate(date);
    QString remediations;
    if (conseil) {
        TRemediationsTypes *types = ecole.GetRemediationsTypes();
        TRemediations *liste = conseil->GetRemediations();
        for (int i = 0; i < liste->Count(); ++i) {
            const TRemediation *r = liste->GetItem(i);
            // The linked type gives the label, otherwise the school's list is searched by id;
            // without that list the line is empty. A line break ends each entry, the last
            // included.
            remediations += (r->Type ? r->Type->LIBELLE
                             : types ? types->Libelle(r->TYPE_REMEDIATION_ID)
                                     : QString()) +
                            QLatin1Char('\n');
        }
        racine.Pose(QStringLiteral("SyntheseParent"), conseil->COMMUNICATION_PARENT);
    }
    racine.Pose(QStringLiteral("Remediation"), remediations);
    PoseEcoleConseil(page, ecole);
    page.Noeuds << racine;
    // The council has been read in full by now. The displayed pupil is recognised by address, so
    // eleveAffiche must be the same object and not a copy.
    if (&eleve != eleveAffiche)
        eleve.ReleaseConseilsClasse();
    return conseil != nullptr;
}

// Works in two passes so that the second progress count knows its total. With 30 ids, 12 pupils
// having a council that day and 2 of those without an "NA", recherche runs to 30, impression to
// 12, and 20 pages come back: competences then remediation for each of the 10 pupils left. Either
// callback may be empty.
QList<TDocumentDeliberation> PagesCompetencesNonAcquises(TEcole &ecole, TDateTime date,
                                                         const QList<int> &eleveIds,
                                                         const TEleve *eleveAffiche,
                                                         const TProgressionConseil &recherche,
                                                         const TProgressionConseil &impression)
{
    QList<TEleve *> retenus;
    const int n = int(eleveIds.size());
    for (int i = 0; i < n; ++i) {
        TEleve *eleve = ecole.GetEleveById(eleveIds.at(i));
        // Called before the null test, so an id that matches no pupil still advances the count,
        // with an empty name.
        if (recherche)
            recherche(i + 1, n, eleve ? eleve->GetNomPrenom() : QString());
        if (!eleve)
            continue;
        // Pupils kept for the second pass hold on to their councils, which BuildRecapRemediation
        // reads again; the others are released straight away.
        if (eleve->GetConseilsClasse()->FindByDate(date))
            retenus << eleve;
        else if (eleve != eleveAffiche)
            eleve->ReleaseConseilsClasse();
    }
    QList<TDocumentDeliberation> pages;
    const int m = int(retenus.size());
    for (int i = 0; i < m; ++i) {
        TEleve *eleve = retenus.at(i);
        if (impression)
            impression(i + 1, m, eleve->GetNomPrenom());
        TDocumentDeliberation competences;
        // Without a competence page the remediation page is left out too. BuildRecapRemediation,
        // which normally releases the councils, is then not reached, so the release is done here.
        if (!BuildRecapCompetences(ecole, *eleve, competences)) {
            if (eleve != eleveAffiche)
                eleve->ReleaseConseilsClasse();
            continue;
        }
        pages << competences;
        TDocumentDeliberation remediation;
        // The result is not needed, since the first pass kept only pupils who have a council on
        // this date.
        BuildRecapRemediation(ecole, *eleve, date, eleveAffiche, remediation);
        pages << remediation;
    }
    return pages;
}

QString TitreProcesVerbal(TDateTime date)
{
    return QStringLiteral("Procès verbal du conseil de classe du ") + FormatDateFull(date);
}

// Produces one document whose nodes are classes, with the pupils beneath them in the order of
// eleveIds. Unknown ids, pupils without a council on that date and pupils with neither synthesis
// nor conclusion are left out.
TDocumentDeliberation DonneesProcesVerbal(TEcole &ecole, TDateTime date, const QList<int> &eleveIds,
                                          const TEleve *eleveAffiche)
{
    TDocumentDeliberation pv;
    pv.Modele = QStringLiteral("PVConseilDeClasse");
    pv.Titre = TitreProcesVerbal(date);
    pv.Pose(QStringLiteral("NomEcole"), GlobalParams.NOM_ECOLE);
    // Written as a span of two years: 2023 gives "2023-2024".
    pv.Pose(QStringLiteral("AnneeScolaire"), QString::number(ecole.AnneeScolaire) + QLatin1Char('-') +
                                                 QString::number(ecole.AnneeScolaire + 1));
    const TClasse *classePrecedente = nullptr;
    bool premier = true;
    for (int id : eleveIds) {
        TEleve *eleve = ecole.GetEleveById(id);
        if (!eleve)
            continue;
        TConseilClasse *conseil = eleve->GetConseilsClasse()->FindByDate(date);
        // Both texts are taken out before the councils are released below; after that, conseil is
        // only tested for null.
        const QString conclusion = conseil ? GetConclusion(ecole, *conseil) : QString();
        const QString synthese = conseil ? conseil->SYNTHESE.trimmed() : QString();
        if (eleve != eleveAffiche)
            eleve->ReleaseConseilsClasse();
        if (!conseil || (conclusion.trimmed().isEmpty() && synthese.isEmpty()))
            continue;
        // A class node opens when the class differs from that of the last pupil printed, so ids
        // must arrive grouped by class: pupils of classes A, B, A would give three nodes. The
        // premier flag covers a first pupil without a class, whose null pointer would equal the
        // initial classePrecedente and leave no node for last() to return. As skipped pupils never
        // get this far, no class node stays empty.
        if (premier || eleve->Classe != classePrecedente) {
            premier = false;
            classePrecedente = eleve->Classe;
            const QString libelle = eleve->Classe ? eleve->Classe->GetLibelle() : QString();
            TNoeudDocument classe(libelle);
            classe.Pose(QStringLiteral("Classe"), libelle);
            QString titulaires =
                NomProfesseurConseil(eleve->Classe ? eleve->Classe->GetTitulaire() : nullptr);
            // The co-teacher's name is added after " / "; without one the field holds the class
            // teacher alone, or nothing.
            if (const TProfesseur *co = eleve->Classe ? eleve->Classe->GetCotitulaire() : nullptr)
                titulaires += QStringLiteral(" / ") + co->GetDisplayName();
            classe.Pose(QStringLiteral("TITULAIRE"), titulaires);
            pv.Noeuds << classe;
        }
        TNoeudDocument n(eleve->GetNomPrenom());
        n.Pose(QStringLiteral("NomEleve"), eleve->GetNomMajuscule());
        n.Pose(QStringLiteral("PrenomEleve"), eleve->PRENOM);
        n.Pose(QStringLiteral("Synthese"), synthese);
        n.Pose(QStringLiteral("Conclusion"), conclusion);
        pv.Noeuds.last().Enfants << n;
    }
    return pv;
}
