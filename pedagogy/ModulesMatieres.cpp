/*
 * Manages the numbered module rows of class subjects, where SEUIL is the number of modules a
 * subject has. MatieresAvecModules lists the subjects with at least one module, ModulesDeMatiere
 * supplies a subject's rows and creates those lacking, and StoreRow writes a title and weighting
 * into one. RecopieAnneePrecedente fills still empty rows from the previous year's. Changes are
 * handed to TMatieresModules through Add; no save is called here.
 */
#include "pedagogy/ModulesMatieres.h"

#include "model/school/Class_MatieresModules.h"
#include "model/school/Classe_Matieres.h"
#include "model/school/Classe_MatieresClasse.h"
#include "model/school/QUIOCLASSE.h"

#include <map>
#include <memory>

namespace {

TMatieresClasse *MatieresDeLaClasse(TEcole &ecole, const TClasse *classe)
{
    if (!classe || !ecole.Grilles)
        return nullptr;
    return ecole.Grilles->GetOrCreateGrille(classe->ClasseCode, classe->GrilleCode)->GetMatieresClasse();
}

// The bounds are inclusive: types 1, 2 and 3 qualify.
bool EstSousMatiereTypee(const TMatiereClasse *mc)
{
    return mc->Matiere && mc->Matiere->TYPE_MATIERE >= 1 && mc->Matiere->TYPE_MATIERE <= 3;
}

} // namespace

QList<TNoeudModule> MatieresAvecModules(TEcole &ecole, TClasse *classe)
{
    QList<TNoeudModule> noeuds;
    TMatieresClasse *liste = MatieresDeLaClasse(ecole, classe);
    if (!liste)
        return noeuds;
    for (int i = 0; i < liste->Count(); ++i) {
        TMatiereClasse *mc = liste->GetItem(i);
        if (mc->SEUIL <= 0 || !mc->Matiere)
            continue;
        TNoeudModule noeud{mc, mc->Matiere->LIBELLE_OFFICIEL};
        if (EstSousMatiereTypee(mc) && mc->Parent && mc->Parent->Matiere) {
            noeud.Texte =
                mc->Parent->Matiere->LIBELLE_OFFICIEL + QStringLiteral(" : ") + mc->Matiere->LIBELLE_OFFICIEL;
            // Only the node just added is compared, so the grid's order matters. When it has the
            // same type and an empty CODE_LIEN, the current subject replaces it: of two adjacent
            // type 2 subjects, the first without a link code, only the second stays.
            if (!noeuds.isEmpty()) {
                const TMatiereClasse *avant = noeuds.last().MatiereClasse;
                if (avant->Matiere && avant->Matiere->TYPE_MATIERE == mc->Matiere->TYPE_MATIERE &&
                    avant->Matiere->CODE_LIEN.isEmpty())
                    noeuds.removeLast();
            }
        }
        noeuds.append(noeud);
    }
    return noeuds;
}

// Returns rows 1 to SEUIL in order, reusing those found. With SEUIL 3 and rows 1 and 3 present,
// only row 2 is created. A SEUIL of 0 gives an empty list.
QList<TMatiereModule *> ModulesDeMatiere(TMatieresModules &modules, TMatiereClasse *matiereClasse)
{
    QList<TMatiereModule *> rangees;
    if (!matiereClasse)
        return rangees;
    for (int n = 1; n <= matiereClasse->SEUIL; ++n) {
        TMatiereModule *module = modules.FindByMatiereClasse(matiereClasse->Id, n);
        if (!module) {
            auto nouveau = std::make_unique<TMatiereModule>();
            nouveau->MATIERESCLASSEID = matiereClasse->Id;
            nouveau->NUM_MODULE = n;
            // Ownership passes to Add, and the pointer it returns is the one used from here on.
            module = modules.Add(nouveau.release());
        }
        rangees.append(module);
    }
    return rangees;
}

void StoreRow(TMatieresModules &modules, TMatiereModule *module, const QString &titre,
              const QString &ponderation)
{
    if (!module)
        return;
    bool ok = false;
    // Spaces around the number are accepted: " 12 " gives 12. An empty text, "abc" or "2.5" fails
    // to convert and is stored as 0.
    const int poids = ponderation.trimmed().toInt(&ok);
    module->LIBELLE = titre;
    module->PONDERATION = ok ? poids : 0;
    modules.Add(module);
}

void RecopieAnneePrecedente(TEcole &ecole, TEcole &precedente,
                            const QList<QPair<TClasse *, TMatiereClasse *>> &noeuds, QStringList &anomalies)
{
    TMatieresModules *modules = ecole.GetMatieresModules();
    TMatieresModules *anciens = precedente.GetMatieresModules();
    // Last year's class subjects by grid, read once a run, pupils or not.
    std::map<QPair<QString, QString>, std::unique_ptr<TMatieresClasse>> listes;
    for (const auto &[classe, mc] : noeuds) {
        if (!classe || !mc || !mc->Matiere)
            continue;
        // A reference into the map: filling it below keeps the list for the next subject of the
        // same class and grid.
        std::unique_ptr<TMatieresClasse> &liste = listes[{classe->ClasseCode, classe->GrilleCode}];
        if (!liste)
            liste = std::make_unique<TMatieresClasse>(classe->ClasseCode, classe->GrilleCode,
                                                      precedente.AnneeScolaire, precedente.GetMatieres(),
                                                      precedente.GetProfesseurs());
        // Each year has its own catalogue objects: the subject is matched by its identifier.
        TMatiereClasse *ancienne = nullptr;
        for (int i = 0; !ancienne && i < liste->Count(); ++i)
            if (liste->GetItem(i)->Matiere && liste->GetItem(i)->Matiere->Id == mc->Matiere->Id)
                ancienne = liste->GetItem(i);
        // A subject absent last year is passed over without an anomaly.
        if (!ancienne)
            continue;
        const QString debut = classe->ClasseCode + QStringLiteral(" - ") + classe->GrilleCode +
                              QStringLiteral(" : ") + mc->Matiere->LIBELLE_OFFICIEL;
        // Tested before ModulesDeMatiere, so a subject going from 3 modules to 2 is reported once
        // and gets neither new rows nor a partial copy.
        if (ancienne->SEUIL != mc->SEUIL) {
            anomalies.append(
                debut +
                QStringLiteral(" : Le nombre total de modules est différent par rapport à l'année dernière"));
            continue;
        }
        const QList<TMatiereModule *> rangees = ModulesDeMatiere(*modules, mc);
        for (TMatiereModule *module : rangees) {
            const TMatiereModule *avant = anciens->FindByMatiereClasse(ancienne->Id, module->NUM_MODULE);
            if (!avant) {
                anomalies.append(debut + QStringLiteral(" - Module ") + QString::number(module->NUM_MODULE) +
                                 QStringLiteral(" : Module non présent l'année dernière"));
                continue;
            }
            // A title or a non-zero weighting is enough to keep this year's row untouched, so a
            // second run doesn't overwrite what was entered.
            if (!module->LIBELLE.isEmpty() || module->PONDERATION != 0)
                continue;
            module->LIBELLE = avant->LIBELLE;
            module->PONDERATION = avant->PONDERATION;
            modules->Add(module);
        }
    }
}
