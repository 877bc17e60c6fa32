/*
 * Brings one class code's attribution rows in step with its subjects, first at sub-class level,
 * then per grid. PrepareAttributionsClasse has AssureAttribution create the rows a level lacks,
 * then lists that level and has PrepAttribCollecte gather the rows whose subject is gone. Nothing
 * is deleted until every level has been gathered, so a single question covers the whole class
 * code.
 */
#include "organisation/PreparationAttributions.h"

#include "model/school/Classe_Matieres.h"
#include "model/school/QUIOCLASSE.h"
#include "model/student/Class_Eleve.h"
#include "organisation/Class_AttributionClasse.h"

#include <memory>

namespace {

// Compares addresses, not codes: a row's subject must be the very object found in the list, or its
// row counts as departed.
bool PrepAttribMatiereDans(const TMatiere *m, const TMatiereLines &liste)
{
    for (const auto &l : liste)
        if (l.second == m)
            return true;
    return false;
}

bool PrepAttribAProfesseur(TAttributionClasse *a)
{
    QList<TAttributionClasseProfesseur *> profs;
    return a->GetTeachers(profs) > 0;
}

// The rows of one level (a sub-class's class-level rows or one grid's rows)
// whose subject left: each parent with its child rows.
struct PrepAttribGroupe
{
    // The first row is the parent, or a child left without one; PrepAttribCollecte matches further
    // children against it.
    QList<TAttributionClasse *> lignes;
    bool avecProfesseur = false;
    QString libelle;
};

// Parents are sorted into kept and departed in a first pass, so the second can place each child
// wherever it stands in the list.
void PrepAttribCollecte(const QList<TAttributionClasse *> &lignes, const TMatiereLines &attendues,
                        QList<PrepAttribGroupe> &groupes)
{
    QList<TAttributionClasse *> parentsGardes;
    // Kept local to the call so that a child cannot join a parent of another sub-class or grid
    // already in groupes.
    QList<PrepAttribGroupe> niveau;
    for (TAttributionClasse *a : lignes) {
        if (a->FLG_ENFANT_MATIERE || !a->Matiere)
            continue;
        if (PrepAttribMatiereDans(a->Matiere, attendues))
            parentsGardes << a;
        else
            niveau.append({{a}, false, a->Matiere->LIBELLE_OFFICIEL});
    }
    // Both loops skip rows without a subject, so Matiere can be read on either side.
    const auto memeParent = [](const TAttributionClasse *p, const TAttributionClasse *e) {
        return p->Matiere->TYPE_MATIERE == e->Matiere->TYPE_MATIERE && p->TYPE_SOUS_MATIERE == e->TYPE_SOUS_MATIERE;
    };
    for (TAttributionClasse *e : lignes) {
        if (!e->FLG_ENFANT_MATIERE || !e->Matiere)
            continue;
        // One kept parent of the same type pair is enough to keep the child, even if another such
        // parent left.
        bool garde = false;
        for (const TAttributionClasse *p : parentsGardes)
            garde = garde || memeParent(p, e);
        if (garde)
            continue;
        bool place = false;
        for (PrepAttribGroupe &g : niveau)
            if (!place && memeParent(g.lignes.first(), e)) {
                g.lignes << e;
                place = true;
            }
        if (!place)
            niveau.append({{e}, false, e->Matiere->LIBELLE_OFFICIEL});
    }
    for (PrepAttribGroupe &g : niveau) {
        // A teacher on a single row, parent or child, marks the whole group, so it is kept or
        // deleted as one.
        for (TAttributionClasse *a : g.lignes)
            g.avecProfesseur = g.avecProfesseur || PrepAttribAProfesseur(a);
        groupes.append(g);
    }
}

} // namespace

int AssureAttribution(TAttributionsClasses &attributions, TEcole &ecole, TMatiere *subject,
                      const QString &classCode, const QString &subClass, const QString &gridCode, int category)
{
    // A linked subject's existing row also stays, since PrepAttribCollecte still finds the subject
    // among the expected ones.
    if (!subject || !subject->CODE_LIEN.isEmpty())
        return 0;
    int creees = 0;
    const auto cree = [&](TMatiere *m, bool enfant) {
        auto a = std::make_unique<TAttributionClasse>();
        a->CLASSE_CODE = classCode;
        a->SOUS_CLASSE = subClass;
        a->GRILLE_CODE = gridCode;
        a->Matiere = m;
        // A child takes the parent's sub-type, not its own, because memeParent pairs on it: under
        // a parent of type 2, sub-type 2, a child subject of type 2, sub-type 0 is stored with 2.
        a->TYPE_SOUS_MATIERE = subject->TYPE_SOUSMATIERE;
        a->FLG_ENFANT_MATIERE = enfant;
        a->CATEGORIE = category;
        attributions.Add(std::move(a));
        ++creees;
    };
    if (!attributions.Find(classCode, subClass, gridCode, subject, subject->TYPE_MATIERE, subject->TYPE_SOUSMATIERE))
        cree(subject, false);
    if (subject->TYPE_MATIERE >= 1 && subject->TYPE_MATIERE <= 3) {
        QList<TMatiere *> sousMatieres;
        ecole.GetMatieresOptionnellesClasse(classCode, subClass, gridCode, std::uint8_t(subject->TYPE_MATIERE),
                                            std::uint8_t(subject->TYPE_SOUSMATIERE), sousMatieres);
        for (TMatiere *n : sousMatieres)
            if (n != subject &&
                !attributions.Find(classCode, subClass, gridCode, n, n->TYPE_MATIERE, subject->TYPE_SOUSMATIERE))
                cree(n, true);
    }
    return creees;
}

TResultatPreparationAttributions PrepareAttributionsClasse(TAttributionsClasses &attributions, TEcole &ecole,
                                                            const QString &classCode,
                                                            const TConfirmeSuppressionAttributions &confirme)
{
    TResultatPreparationAttributions r;
    attributions.ReleaseTeachers();

    TMatiereLines tronc;
    ecole.GetMatieresFormationCommune(classCode, tronc);
    TClasseLines classes;
    ecole.GetSousClassesParCode(classCode, classes);
    // Each sub-class is taken once; a repeat would gather the same rows twice and pass them twice
    // to Remove.
    QStringList sousClasses;
    for (const auto &c : classes)
        if (!sousClasses.contains(c.second->SousClasse))
            sousClasses << c.second->SousClasse;

    QList<PrepAttribGroupe> partants;
    for (const QString &s : sousClasses) {
        for (const auto &m : tronc)
            r.creees += AssureAttribution(attributions, ecole, m.second, classCode, s, QString(), 0);
        QList<TAttributionClasse *> lignes;
        attributions.ListMainSubjects(lignes, classCode, s);
        PrepAttribCollecte(lignes, tronc, partants);
    }
    for (const auto &c : classes) {
        TGrilleObjLines grilles;
        ecole.GetGrillesClasse(c.second, grilles);
        for (const auto &g : grilles) {
            // An empty grid code denotes the class level, so a blank one must not create grid
            // rows.
            if (g.first.trimmed().isEmpty())
                continue;
            TMatiereLines matieres;
            ecole.GetMatieresGrille(classCode, g.first, matieres);
            for (const auto &m : matieres)
                r.creees += AssureAttribution(attributions, ecole, m.second, classCode, c.second->SousClasse,
                                              g.first, 1);
            QList<TAttributionClasse *> lignes;
            attributions.ListGridSubjects(lignes, classCode, c.second->SousClasse, g.first);
            PrepAttribCollecte(lignes, matieres, partants);
        }
    }

    // A subject leaving sub-classes A and B is named once, and the answer applies to both.
    QStringList avecProfesseur;
    for (const PrepAttribGroupe &g : partants)
        if (g.avecProfesseur && !avecProfesseur.contains(g.libelle))
            avecProfesseur << g.libelle;
    // Without a callback the answer counts as no, and groups with a teacher stay.
    const bool supprimeAvecProf = !avecProfesseur.isEmpty() && confirme && confirme(classCode, avecProfesseur);
    if (!supprimeAvecProf)
        r.gardees = avecProfesseur;
    for (const PrepAttribGroupe &g : partants) {
        if (g.avecProfesseur && !supprimeAvecProf)
            continue;
        // Parent and children count separately: a parent with two children adds 3.
        for (TAttributionClasse *a : g.lignes) {
            attributions.Remove(a);
            ++r.supprimees;
        }
    }
    return r;
}
