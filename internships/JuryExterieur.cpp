/*
 * Applies the rules for changing the qualification juries and lays out their printed compositions.
 * The functions that change something test the modification right before they touch the register
 * or a grid's jury, and report a refusal by null or false. The others only read: they list
 * sub-classes and jury lines, preset the president and build the pages. A page is plain data,
 * "name=value" texts and lines, made from the grid's jury, the school's global settings and the
 * president passed in.
 */
#include "internships/JuryExterieur.h"

#include "core/GlobalRecords.h"
#include "core/base/DateRoutines.h"
#include "core/base/TextRoutines.h"
#include "internships/Class_Jurys.h"
#include "model/school/Classe_Professeurs.h"
#include "model/school/QUIOCLASSE.h"
#include "model/student/Class_Eleve.h"

#include <QSet>

#include <algorithm>

namespace {

// The null test comes first because CodeUtilisateur is read from the school; without a school the
// right counts as refused.
bool DroitModification(TEcole *ecole)
{
    return ecole && CheckDroitModification(ecole, nullptr, ecole->CodeUtilisateur);
}

QString Champ(const char *nom, const QString &valeur)
{
    return QLatin1String(nom) + QLatin1Char('=') + valeur;
}

// Names the same three codes that IsGrilleJuryQualification accepts; another code leaves the
// printed field empty.
QString TypeEnseignementTexte(int type)
{
    switch (type) {
    case 2:
        return QStringLiteral("professionnel");
    case 3:
        return QStringLiteral("technique");
    case 5:
        return QStringLiteral("en alternance");
    default:
        return QString();
    }
}

// Compares the whole text, so the two forms must stay the same as those set by PresidentParDefaut;
// other wording prints no title.
QString TitrePresident(const QString &civilite)
{
    if (civilite == QStringLiteral("Le Président"))
        return QStringLiteral("Président");
    if (civilite == QStringLiteral("La Présidente"))
        return QStringLiteral("Présidente");
    return QString();
}

// The number is trimmed before the test, so a blank setting leaves the address without a trailing
// space.
QString AdresseEcole()
{
    const QString numero = GetParamValeur(NumeroParam(QLatin1String("NUM_ECOLE"))).trimmed();
    return numero.isEmpty() ? GlobalParams.ADRS_ECOLE : GlobalParams.ADRS_ECOLE + QLatin1Char(' ') + numero;
}

const QString kNeant = QStringLiteral("NÉANT");

} // namespace

// The position in the list is the value stored in TITRE, so reordering the entries would change
// the title of members already saved.
const QStringList &CivilitesJury()
{
    static const QStringList civilites{QString(), QStringLiteral("Monsieur"), QStringLiteral("Madame"),
                                       QStringLiteral("Mademoiselle")};
    return civilites;
}

bool IsGrilleJuryQualification(int niveau, int typeEnseignement)
{
    return niveau >= 4 && niveau <= 7 && (typeEnseignement == 2 || typeEnseignement == 3 || typeEnseignement == 5);
}

QStringList SousClassesGrille(const TEcole *ecole, const TGrille *grille)
{
    QSet<QString> vues;
    if (ecole && grille)
        for (int c = 0; c < ecole->NbClasses(); ++c) {
            const TClasse *classe = ecole->GetClasse(c);
            if (!classe || classe->ClasseCode != grille->ClasseCode)
                continue;
            for (int i = 0; i < classe->NbEleves(); ++i) {
                TEleve *eleve = classe->GetEleve(i);
                // Pupils who have left do not count, and the grid is compared as an object, not by
                // its codes. The set drops repeats but has no order, hence the sort below.
                if (eleve && !eleve->FlgSortie && !eleve->SOUS_CLASSE.isEmpty() &&
                    eleve->GetGrille() == grille)
                    vues.insert(eleve->SOUS_CLASSE);
            }
        }
    QStringList liste(vues.cbegin(), vues.cend());
    std::sort(liste.begin(), liste.end());
    return liste;
}

TJury *ValideMembreJury(TEcole *ecole, TJury *enEdition, const TSaisieMembreJury &saisie)
{
    if (!DroitModification(ecole) || saisie.Nom.trimmed().isEmpty())
        return nullptr;
    TJurys *jurys = ecole->GetJurys();
    TJury *membre = enEdition ? enEdition : new TJury;
    membre->NOM = saisie.Nom.trimmed();
    membre->PRENOM = saisie.Prenom.trimmed();
    // A title outside the list becomes 0: with four entries, 3 is kept while 4 and -1 give 0.
    membre->TITRE = saisie.Titre >= 0 && saisie.Titre < CivilitesJury().size() ? saisie.Titre : 0;
    membre->ADRESSE_RUE = saisie.Rue;
    membre->ADRESSE_CP = saisie.CodePostal;
    membre->ADRESSE_LOCALITE = saisie.Localite;
    membre->ADRESSE_PAYS = saisie.Pays;
    membre->COMPETENCES = saisie.Qualite.left(250);
    // A new member and an edited one take the same path: Add, then Save. When editing, the pointer
    // returned is the one passed in.
    jurys->Add(membre);
    jurys->Save();
    return membre;
}

TJuryClasse *AjouteProfesseurJury(TEcole *ecole, TGrille *grille, TProfesseur *professeur,
                                  const QString &cours, const QString &sousClasse)
{
    if (!grille || !professeur || !DroitModification(ecole))
        return nullptr;
    // A text of blanks only counts as no subjects; other text is passed on untrimmed.
    return grille->GetJurysClasse()->AjouteProfesseur(professeur, cours.trimmed().isEmpty() ? QString() : cours,
                                                      sousClasse);
}

TJuryClasse *AjouteMembreJury(TEcole *ecole, TGrille *grille, TJury *membre, const QString &sousClasse)
{
    if (!grille || !membre || !DroitModification(ecole))
        return nullptr;
    return grille->GetJurysClasse()->AjouteJury(membre, sousClasse);
}

bool RetireLigneJury(TEcole *ecole, TGrille *grille, TJuryClasse *ligne)
{
    if (!grille || !ligne || !DroitModification(ecole))
        return false;
    grille->GetJurysClasse()->Enleve(ligne);
    return true;
}

bool ApprouveJury(TEcole *ecole, TGrille *grille, TDateTime date)
{
    if (!grille || !DroitModification(ecole))
        return false;
    grille->GetJurysClasse()->SetDateApprobation(date);
    return true;
}

QList<TJuryClasse *> LignesJuryAffichees(TGrille *grille, const QString &sousClasse)
{
    return grille ? grille->GetJurysClasse()->GetLignes(sousClasse) : QList<TJuryClasse *>();
}

// A code other than 1, 2 or 3 leaves the civility empty, and so the title too; the names are
// filled in either way.
TPresidentJury PresidentParDefaut(int civiliteDirection)
{
    TPresidentJury p;
    if (civiliteDirection == 1)
        p.Civilite = QStringLiteral("Le Président");
    else if (civiliteDirection == 2 || civiliteDirection == 3)
        p.Civilite = QStringLiteral("La Présidente");
    p.Nom = GlobalParams.DIR_NOM;
    p.Prenom = GlobalParams.DIR_PRENOM;
    return p;
}

// Pages come in pairs, teachers then outside members, in the order of the grids; null grids are
// skipped. Without a school the year is printed empty.
QList<TPageCompositionJury> PagesCompositionJury(TEcole *ecole, const QList<TGrille *> &grilles,
                                                 const TPresidentJury &president, TDateTime dateDocument)
{
    QList<TPageCompositionJury> pages;
    const QString annee = ecole ? QStringLiteral("%1 - %2").arg(ecole->AnneeScolaire).arg(ecole->AnneeScolaire + 1)
                                : QString();
    for (TGrille *grille : grilles) {
        if (!grille)
            continue;
        TJurysClasse *jury = grille->GetJurysClasse();
        // Several sub-classes: a pair of pages each, the lines without one
        // making their own pair; otherwise one pair with every line.
        QStringList sousClasses;
        // A jury without several sub-classes gets a list of one empty text, so the loop below runs
        // once and takes the lines unfiltered. With A and B named and no other entry, the grid
        // gives four pages.
        const bool parSousClasse = jury->HasPlusieursSousClasses();
        if (parSousClasse)
            jury->GetSousClasses(sousClasses);
        else
            sousClasses = QStringList{QString()};
        QString anneeLettre = CapitalizeName(grille->GetNiveauEnLettres());
        if (grille->ClasseCode.contains(QStringLiteral("DFP")))
            anneeLettre += QStringLiteral(" dispositif de fin de parcours complémentaire");
        for (const QString &sousClasse : sousClasses) {
            QString orientation = grille->GetLibelleOfficiel();
            if (!sousClasse.isEmpty())
                orientation += QStringLiteral(" (sous-classe ") + sousClasse + QLatin1Char(')');
            const QStringList variables{
                Champ("NomEcoleOfficiel", GlobalParams.NOM_OFFIC),
                Champ("AdresseEcole", AdresseEcole()),
                Champ("CPEcole", GlobalParams.CP_ECOLE),
                Champ("LocaliteEcole", GlobalParams.LOCA_ECOLE),
                Champ("NumFase", GlobalParams.FASE),
                Champ("AnneeScolaire", annee),
                Champ("TypeEnseignement", TypeEnseignementTexte(grille->GetTypeEnseignement())),
                Champ("Orientation", orientation),
                Champ("AnneeEtudeLettre", anneeLettre),
                Champ("NomPresident", president.Nom),
                Champ("PrenomPresident", president.Prenom),
                Champ("SexePresident", president.Civilite),
                Champ("TitrePresident", TitrePresident(president.Civilite)),
            };
            // GetLignes("") is every line; the lines without a sub-class
            // among several are picked here.
            QList<TJuryClasse *> lignes;
            for (TJuryClasse *l : jury->GetLignes(QString()))
                if (!parSousClasse || l->SOUS_CLASSE == sousClasse)
                    lignes.append(l);

            TPageCompositionJury profs;
            profs.SousClasse = sousClasse;
            profs.Variables = variables;
            profs.Racine = grille->ClasseCode + grille->GrilleCode;
            for (const TJuryClasse *l : lignes) {
                if (l->GetGenre() != kGenreJuryProfesseur)
                    continue;
                const QString nom = l->GetNom() + QLatin1Char(' ') + l->GetPrenom();
                // The number is the count of lines already kept plus one, so skipped outside
                // members leave no gap: the first teacher is "1.", the next "2.".
                profs.Lignes.append({nom,
                                     {Champ("NumProf", QString::number(profs.Lignes.size() + 1) + QLatin1Char('.')),
                                      Champ("NomProfesseur", nom), Champ("CoursProf", l->COURS_PROFESSEUR)}});
            }
            if (profs.Lignes.isEmpty())
                profs.Lignes.append({kNeant, {Champ("NomProfesseur", kNeant)}});
            pages.append(profs);

            TPageCompositionJury membres;
            membres.Exterieurs = true;
            membres.SousClasse = sousClasse;
            membres.Variables = variables;
            // Only the outside members' page carries the date; for a zero date the field is left
            // out, not sent empty.
            if (!dateDocument.IsZero())
                membres.Variables.append(Champ("DateDocument", FormatDateLong(dateDocument)));
            for (const TJuryClasse *l : lignes) {
                if (l->GetGenre() != kGenreJuryExterieur)
                    continue;
                const QString nom = l->GetNom() + QLatin1Char(' ') + l->GetPrenom();
                membres.Lignes.append(
                    {nom,
                     {Champ("NumJury", QString::number(membres.Lignes.size() + 1) + QLatin1Char('.')),
                      Champ("NomJury", nom), Champ("Qualite", l->QUALITE_JURY)}});
            }
            if (membres.Lignes.isEmpty())
                membres.Lignes.append({kNeant, {Champ("NomJury", kNeant)}});
            pages.append(membres);
        }
    }
    return pages;
}
