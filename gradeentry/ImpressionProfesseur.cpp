/*
 * Turns a teacher's subject, its classes and pupils into report data, and teachers' accounts into
 * the records of a platform access document. Both report builders walk subject, class, pupil, take
 * the class's settings from its first pupil's card and write each value as "name=value" text into
 * a TReportDataTree. They may load or create cards on the way, which LibereCartes gives back
 * afterwards. For the access document, RefusDocumentPlateforme comes first, SansMotDePasse
 * supplies the number for the question, and FichesPlateforme then leaves out the same teachers
 * that were counted.
 */
#include "gradeentry/ImpressionProfesseur.h"

#include "core/GlobalRecords.h"
#include "core/Secrets.h"
#include "core/base/DateRoutines.h"
#include "gradeentry/PlanColonnes.h"
#include "model/evaluation/Class_BulletinsEleves.h"
#include "model/evaluation/Class_ModelesBulletins.h"
#include "model/school/Classe_Professeurs.h"
#include "model/school/TeacherUserCode.h"
#include "model/student/Class_Eleve.h"

namespace ImpressionProfesseur {

namespace {

// The value goes in as it stands, untrimmed and unescaped; an empty one still yields "Matiere=",
// so the field exists in the report data.
QString ChampImpression(const QString &nom, const QString &valeur)
{
    return nom + QLatin1Char('=') + valeur;
}

// The pupil's card, made when he has none.
TBulletinEleve *CarteImpression(TEleve *eleve)
{
    // A missing card is signalled by an exception, which is swallowed here so that creation can
    // follow. Other exceptions pass through to the caller.
    try {
        return eleve->GetBulletin();
    } catch (const ENoBulletinEleve &) {
    }
    if (TBulletinEleve *carte = eleve->CreeBulletin())
        return carte;
    // Reached when creation returned null. This call is outside the try, so a card that is still
    // missing raises ENoBulletinEleve in the caller.
    return eleve->GetBulletin();
}

// The refusal, the count and the records all test the password through this function, so they
// agree on who has one. Trimming makes a password of nothing but spaces count as none.
QString MotDePasseClair(const TProfesseur *p)
{
    return Secrets::Decrypt(p->MOT_PASSE).trimmed();
}

} // namespace

// The position in the list is the Rapport value: 0, 1, and 2 for the optional entry. It is
// appended last so that its absence does not shift the others.
QStringList Rapports(int generation, const QString &webUrl)
{
    QStringList r{QStringLiteral("Feuilles de cotes professeur"), QStringLiteral("Bulletin professeur")};
    if (generation == 1 && !webUrl.trimmed().isEmpty())
        r << QStringLiteral("Document d'accès à la plateforme internet");
    return r;
}

// An index outside the enum gives an empty name, which the caller has to handle.
QString NomModele(int rapport)
{
    switch (rapport) {
    case FeuillesCotes:
        return QStringLiteral("NoteProf2");
    case BulletinProf:
        return QStringLiteral("BullProf");
    case DocumentPlateforme:
        return QStringLiteral("DocumentPlateforme");
    default:
        return {};
    }
}

// Compares the ticked teachers with the current one. With current teacher 7, {7} passes while {9}
// and {7, 9} are refused.
bool ChoixPermis(bool professeurUtilisateur, int generation, const QList<int> &choisis, int professeurCourant)
{
    if (generation != 1 || !professeurUtilisateur)
        return true;
    // An empty selection passes here, since having nobody ticked is not a question of rights. The
    // isEmpty test also keeps first() from being called on an empty list.
    return choisis.size() <= 1 && (choisis.isEmpty() || choisis.first() == professeurCourant);
}

QString MessageChoixRefuse()
{
    return QStringLiteral(
        "Vous ne pouvez imprimer que vos propres documents.\r\nVeuillez ne cocher que votre nom "
        "dans la liste des professeurs.");
}

bool QuestionApercu(int generation, int professeurs)
{
    return generation == 1 ? professeurs > 1 : professeurs >= 1;
}

// The value that applies when QuestionApercu returns false. In generation 1 with a single teacher
// no question is put and the preview is on.
bool ApercuSansQuestion(int generation)
{
    return generation == 1;
}

QString TexteQuestionApercu()
{
    return QStringLiteral("Souhaitez-vous afficher l'aperçu des rapports avant l'impression ?");
}

// Every index other than FeuillesCotes gets the report card text.
QString MessageProgression(int rapport)
{
    return rapport == FeuillesCotes ? QStringLiteral("Création des feuilles de cotes en cours...")
                                    : QStringLiteral("Création des bulletins professeurs...");
}

QString AnneeScolaireTexte(int annee)
{
    return QString::number(annee) + QLatin1Char('-') + QString::number(annee + 1);
}

// Each class with pupils and an open period becomes one node; the other classes are left out of
// the tree without a message.
TReportDataTree FeuilleCotes(const QString &nomProf, const TSujetImpression *sujet, int generation,
                             const QString &nomEcole, int annee)
{
    TReportDataTree arbre;
    arbre.Variables << ChampImpression(QStringLiteral("NomProf"), nomProf)
                    << ChampImpression(QStringLiteral("Matiere"), sujet ? sujet->Libelle : QString())
                    << ChampImpression(QStringLiteral("NomEcole"), nomEcole)
                    << ChampImpression(QStringLiteral("AnneeScolaire"), AnneeScolaireTexte(annee));
    // The variables are already set at this point, so a sheet without a subject still carries the
    // teacher, school and year.
    if (!sujet)
        return arbre;
    for (const TClasseImpression &classe : sujet->Classes) {
        // The first pupil is read just below, so an empty class has to be skipped before that.
        if (classe.Eleves.isEmpty())
            continue;
        // The first pupil's card stands for the whole class: its model supplies the period label
        // and the maximum printed above all the names.
        TBulletinEleve *carte = CarteImpression(classe.Eleves.first().second);
        TModeleBulletin *modele = carte ? carte->GetModeleBulletin() : nullptr;
        if (!modele)
            continue;
        TModeleBulletinPeriodes *periodes = modele->GetPeriodes();
        int bornes = periodes->Count();
        // Generation 1 looks no further than the periods the card itself has. With 4 periods in
        // the model and 3 on the card, an open fourth period is not found and the class is
        // skipped.
        if (generation == 1)
            bornes = qMin(bornes, carte->GetPeriodes()->Count());
        const TModeleBulletinPeriode *ouverte = nullptr;
        // The loop condition stops at the first open period, so the earliest one wins when several
        // are open.
        for (int i = 0; i < bornes && !ouverte; ++i)
            if (periodes->GetItem(i)->IsOuvert())
                ouverte = periodes->GetItem(i);
        if (!ouverte)
            continue;
        TReportDataNode noeud;
        noeud.Values << ChampImpression(QStringLiteral("Classe"), classe.Libelle)
                     << ChampImpression(QStringLiteral("Periode"), ouverte->LIBELLE)
                     << ChampImpression(QStringLiteral("CoteMax"),
                                        PlanColonnes::TexteNombre(ouverte->COTE_TOTAL));
        static const QString noms[] = {QStringLiteral("NomELeve"), QStringLiteral("NomELeve2"),
                                       QStringLiteral("NomELeve3")};
        // Pupils are laid out three to a row, left to right. Seven pupils give rows of 3, 3 and 1,
        // and the last row holds NomELeve without the other two fields.
        for (int i = 0; i < classe.Eleves.size(); i += 3) {
            QStringList ligne;
            for (int j = 0; j < 3 && i + j < classe.Eleves.size(); ++j)
                ligne << ChampImpression(noms[j], classe.Eleves.at(i + j).first);
            noeud.AddLigne(ligne);
        }
        arbre.AddNode(noeud);
    }
    return arbre;
}

// Captions and cells are matched by number alone: LibPoint n heads the column CM n. Both sequences
// must therefore run in the same order: periods, three totals, then behaviour grades.
TReportDataTree BulletinProfesseur(const QString &nomProf, const TProfesseur *professeur,
                                   const TSujetImpression *sujet, const QString &nomEcole, int annee,
                                   QString *avertissement)
{
    TReportDataTree arbre;
    arbre.Variables << ChampImpression(QStringLiteral("NomProf"), nomProf);
    // Cleared before anything else, so a message from an earlier call cannot be taken for one of
    // this call.
    if (avertissement)
        avertissement->clear();
    if (!sujet)
        return arbre;
    arbre.Variables << ChampImpression(QStringLiteral("Matiere"), sujet->Libelle)
                    << ChampImpression(QStringLiteral("NomEcole"), nomEcole)
                    << ChampImpression(QStringLiteral("AnneeScolaire"), AnneeScolaireTexte(annee));
    // Overwritten by each pupil who has a subject line, so the values of the last such pupil end
    // up in COURS and PROF for the whole report.
    QString cours, profs;
    for (const TClasseImpression &classe : sujet->Classes) {
        if (classe.Eleves.isEmpty())
            continue;
        TReportDataNode noeud;
        noeud.Values << ChampImpression(QStringLiteral("Classe"), classe.Libelle);
        // The captions of the class come from its first pupil's periods. Without a card for him
        // the node is dropped, as it is added to the tree only at the end.
        TBulletinEleve *premiere = CarteImpression(classe.Eleves.first().second);
        if (!premiere)
            continue;
        TBulletinElevePeriodes *periodes = premiere->GetPeriodes();
        int f = 0;
        // Numbers the captions from 1 in the order of the calls. With 3 periods, 2 of them having
        // a behaviour maximum, 1 to 3 are the periods, 4 to 6 the totals and 7 to 8 the behaviour
        // grades. The totals get no TypPoint field.
        auto legende = [&](const QString &libelle, const QString &type) {
            ++f;
            noeud.Values << ChampImpression(QStringLiteral("LibPoint") + QString::number(f), libelle);
            if (!type.isEmpty())
                noeud.Values << ChampImpression(QStringLiteral("TypPoint") + QString::number(f), type);
        };
        for (int i = 0; i < periodes->Count(); ++i)
            legende(periodes->GetItem(i)->GetLibelle(), QStringLiteral("Cote"));
        for (const QString &titre :
             {QStringLiteral("Total"), QStringLiteral("Maximum"), QStringLiteral("Pourcentage")})
            legende(titre, QString());
        for (int i = 0; i < periodes->Count(); ++i)
            if (periodes->GetItem(i)->GetCoteComportementMax() != 0)
                legende(periodes->GetItem(i)->GetLibelle(), QStringLiteral("A.T."));

        for (const auto &[nom, eleve] : classe.Eleves) {
            TBulletinEleve *carte = CarteImpression(eleve);
            if (!carte)
                continue;
            TBulletinElevePeriodes *siennes = carte->GetPeriodes();
            QStringList ligne{ChampImpression(QStringLiteral("NomELeve"), nom)};
            int c = 0;
            // Counterpart of legende: each call uses up one column number, even for an empty text.
            // Skipping a call would move all later cells of the row to the left.
            auto valeur = [&](const QString &texte) {
                ++c;
                ligne << ChampImpression(QStringLiteral("CM") + QString::number(c), texte);
            };
            TBulletinEleveMatiere *derniere = nullptr;
            for (int i = 0; i < siennes->Count(); ++i) {
                TBulletinEleveMatiere *l =
                    PlanColonnes::LigneDeMatiere(siennes->GetItem(i), sujet->Matiere, professeur);
                // A missing subject ends the whole report, not just this pupil. His unfinished row
                // is dropped, the rows already in the class are kept, and later classes are not
                // built. COURS and PROF are still written from the pupils before him.
                if (!l) {
                    if (avertissement)
                        *avertissement = PlanColonnes::MessageMatiereManquante();
                    arbre.AddNode(noeud);
                    arbre.Variables << ChampImpression(QStringLiteral("COURS"), cours)
                                    << ChampImpression(QStringLiteral("PROF"), profs);
                    return arbre;
                }
                derniere = l;
                QString cote;
                l->GetCoteFormatee(cote);
                valeur(cote);
                // Runs after valeur, so c still holds the number of the grade just written: a
                // failed second period gives CM2ECHEC=1 beside CM2.
                if (l->IsEchec())
                    ligne << ChampImpression(QStringLiteral("CM") + QString::number(c) +
                                                 QStringLiteral("ECHEC"),
                                             QStringLiteral("1"));
            }
            // Null when the card has no periods; the course and teacher names of the previous
            // pupil are then kept.
            if (derniere) {
                cours = derniere->GetLibelleMatiere();
                QList<TProfesseur *> liste;
                derniere->ListeProfesseurs(liste);
                QStringList noms;
                for (const TProfesseur *p : liste)
                    noms << p->GetDisplayName();
                profs = noms.join(QLatin1Char('/'));
            }
            // The totals are read from the line of the last period. A card without periods counts
            // as maximum 0 and takes the branch with empty cells.
            const float maximum = derniere ? derniere->GetTotalMax() : 0;
            if (maximum != 0) {
                valeur(PlanColonnes::TexteTotal(derniere->GetTotal()));
                valeur(PlanColonnes::TexteNombre(maximum));
                QString pourcentage;
                derniere->GetPourcentageAnnuelTexte(pourcentage);
                valeur(pourcentage + QLatin1Char('%'));
            } else {
                // Three empty cells keep the behaviour grades under their captions.
                for (int k = 0; k < 3; ++k)
                    valeur(QString());
            }
            for (int i = 0; i < siennes->Count(); ++i)
                if (siennes->GetItem(i)->GetCoteComportementMax() != 0) {
                    TBulletinEleveMatiere *l =
                        PlanColonnes::LigneDeMatiere(siennes->GetItem(i), sujet->Matiere, professeur);
                    // The cell is written even without a line, so that the following behaviour
                    // grades keep their column.
                    valeur(l ? l->COTE_COMPORTEMENT : QString());
                }
            noeud.AddLigne(ligne);
        }
        arbre.AddNode(noeud);
    }
    arbre.Variables << ChampImpression(QStringLiteral("COURS"), cours)
                    << ChampImpression(QStringLiteral("PROF"), profs);
    return arbre;
}

// Pupils are compared by pointer, so garder must hold the same objects as the subject's classes.
// Card pointers obtained earlier for the other pupils should not be used after this call.
void LibereCartes(const TSujetImpression &sujet, const QList<TEleve *> &garder)
{
    for (const TClasseImpression &classe : sujet.Classes)
        for (const auto &ligne : classe.Eleves)
            if (!garder.contains(ligne.second))
                ligne.second->ReleaseBulletins();
}

// The password is checked only for a single teacher. Several teachers pass even when some have
// none; those are left to SansMotDePasse and its question.
QString RefusDocumentPlateforme(const QList<TProfesseur *> &choisis)
{
    if (choisis.isEmpty())
        return QStringLiteral("Veuillez cocher un ou plusieurs professeurs dans la liste.");
    if (choisis.size() == 1 && MotDePasseClair(choisis.first()).isEmpty())
        return QStringLiteral(
            "Ce compte professeur ne possède aucun mot de passe.\r\nUn mot de passe doit être "
            "défini afin d'avoir accès à la plateforme.");
    return {};
}

int SansMotDePasse(const QList<TProfesseur *> &choisis)
{
    int n = 0;
    for (const TProfesseur *p : choisis)
        if (MotDePasseClair(p).isEmpty())
            ++n;
    return n;
}

// Singular and plural forms switch together at 2, so 0 and 1 both take the singular.
QString QuestionSansMotDePasse(int nombre)
{
    const bool pluriel = nombre > 1;
    return QStringLiteral("Il y a ") + QString::number(nombre) + QLatin1Char(' ') +
           (pluriel ? QStringLiteral("professeurs") : QStringLiteral("professeur")) +
           QStringLiteral(" sans mot de passse.") + QStringLiteral("\r\n") +
           QStringLiteral("Aucun accès n'a été créé pour ") +
           (pluriel ? QStringLiteral("ceux-ci") : QStringLiteral("celui-ci")) +
           QStringLiteral(" sur la plateforme.") + QStringLiteral("\r\n") +
           QStringLiteral("Donc, aucun document ne sera imprimé pour ") +
           (pluriel ? QStringLiteral("ces derniers") : QStringLiteral("ce dernier")) + QStringLiteral(".") +
           QStringLiteral("\r\n") +
           QStringLiteral("Souhaitez-vous imprimer un document pour les autres professeurs ?");
}

// The records follow the order of the selection. An exception leaves without returning any record,
// but teachers handled before it keep the user codes they were given.
QList<TFichePlateforme> FichesPlateforme(const QList<TProfesseur *> &choisis, TProfesseurs &professeurs,
                                         TDateTime aujourdhui)
{
    QList<TFichePlateforme> fiches;
    for (TProfesseur *p : choisis) {
        const QString motDePasse = MotDePasseClair(p);
        // Skipped before the user code is looked at, so a teacher without a password is not given
        // a code either.
        if (motDePasse.isEmpty())
            continue;
        if (p->CODE_LOGIN.trimmed().isEmpty()) {
            // The assignment may have changed the code before it failed. Restoring it keeps the
            // object in memory from showing a code that was refused.
            const QString avant = p->CODE_LOGIN;
            try {
                AssignTeacherUserCode(p, professeurs);
            } catch (...) {
                p->CODE_LOGIN = avant;
                throw;
            }
        }
        TFichePlateforme fiche;
        fiche.Texte = p->NOM + QLatin1Char(' ') + p->PRENOM;
        // LoginProf has to be read after the assignment above, otherwise a teacher who just
        // received his code would get an empty field.
        fiche.Champs << ChampImpression(QStringLiteral("NomProfesseur"), p->NOM)
                     << ChampImpression(QStringLiteral("PrenomProfesseur"), p->PRENOM)
                     << ChampImpression(QStringLiteral("TitreProfesseur"), QString::number(p->CODE_TITRE))
                     << ChampImpression(QStringLiteral("DateJourLong"), FormatDateFull(aujourdhui))
                     << ChampImpression(QStringLiteral("MotPasseProf"), motDePasse)
                     << ChampImpression(QStringLiteral("LoginProf"), p->CODE_LOGIN);
        fiches << fiche;
    }
    return fiches;
}

// The school's details are read from GlobalParams at each call; the web address comes from the
// caller.
QStringList VariablesPlateforme(const QString &adresseWeb)
{
    return {ChampImpression(QStringLiteral("NomEcole"), GlobalParams.NOM_ECOLE),
            ChampImpression(QStringLiteral("AdresseEcole"), GlobalParams.ADRS_ECOLE),
            ChampImpression(QStringLiteral("CPEcole"), GlobalParams.CP_ECOLE),
            ChampImpression(QStringLiteral("LocaliteEcole"), GlobalParams.LOCA_ECOLE),
            ChampImpression(QStringLiteral("TelephoneEcole"), GlobalParams.TEL_ECOLE),
            ChampImpression(QStringLiteral("AdresseWeb"), adresseWeb)};
}

} // namespace ImpressionProfesseur
