#include "model/school/Class_GroupeClasse.h"

#include "core/FieldFlags.h"
#include "core/SqlValues.h"
#include "model/school/Classe_Matieres.h"
#include "model/school/Classe_Professeurs.h"
#include "model/school/QUIOCLASSE.h"
#include "model/student/Class_Eleve.h"

namespace {
// The class subject of that identifier among those of the pupil's grid.
TMatiereClasse *MatiereClasseEleve(TEleve *eleve, int matiereClasseId)
{
    TGrille *grille = eleve->GetGrille();
    TMatieresClasse *liste = grille ? grille->GetMatieresClasse() : nullptr;
    return liste ? liste->FindById(matiereClasseId) : nullptr;
}

// The class subject of `matiere` in a grid's list: for a language
// sub-subject, the one linked under a parent of the same language rank.
TMatiereClasse *MatiereClasseDeGrille(const TMatieresClasse &liste, const TMatiere *matiere,
                                      const TMatiere *parent)
{
    if (parent && parent != matiere && parent->TYPE_MATIERE == kMatiereLangue)
        return liste.FindSousMatiereParLien(kMatiereLangue, parent->TYPE_SOUSMATIERE, matiere->CODE_LIEN);
    TMatiereClasse *derniere = nullptr;
    for (int i = 0; i < liste.Count(); ++i)
        if (liste.GetItem(i)->Matiere == matiere)
            derniere = liste.GetItem(i);
    return derniere;
}
} // namespace

TGroupeClasses::TGroupeClasses(const QString &classeCode, const QString &implantation, TEcole *ecole)
    : Ecole(ecole), ClasseCode(classeCode), Implantation(implantation), AnneeScolaire(ecole->AnneeScolaire)
{
    Load();
}

void TGroupeClasses::SetSQL()
{
    // A school on one site keeps its groups under an empty site, which one
    // server may have stored as NULL.
    SelectSQL = QStringLiteral("SELECT * FROM GROUPE_CLASSES WHERE CODE_CLASSE = :sClasse AND "
                               "COALESCE(IMPLANTATION, '') = :sImplantation AND ANNEE_SCOLAIRE = :iAnnee "
                               "ORDER BY GROUPE_CLASSE_ID");
    KeyField = QStringLiteral("GROUPE_CLASSE_ID");
    CounterName = QStringLiteral("GROUPE_CLASSES");
    // Parameters set on this text survive OpenQuery's resetting of the same text.
    Query->SQL().SetText(SelectSQL);
    Query->ParamByName(QStringLiteral("sClasse")).SetAsString(ClasseCode);
    // A null text would be bound as NULL, which equals nothing.
    Query->ParamByName(QStringLiteral("sImplantation"))
        .SetAsString(Implantation.isNull() ? QStringLiteral("") : Implantation);
    Query->ParamByName(QStringLiteral("iAnnee")).SetAsInteger(AnneeScolaire);
}

void TGroupeClasses::LoadItems()
{
    TQuery &q = *Query;
    TProfesseurs *professeurs = Ecole->GetProfesseurs();
    for (; !q.Eof(); q.Next()) {
        TEleve *eleve = Ecole->GetEleveById(q.FieldByName(QStringLiteral("ELEVE_ID")).AsInteger());
        if (!eleve || eleve->FlgSortie)
            continue;
        TMatiereClasse *matiereClasse =
            MatiereClasseEleve(eleve, q.FieldByName(QStringLiteral("MATIERECLASSE_ID")).AsInteger());
        if (!matiereClasse)
            continue;
        auto *g = new TGroupeClasse;
        Items.append(g);
        g->Id = q.FieldByName(QStringLiteral("GROUPE_CLASSE_ID")).AsInteger();
        g->Eleve = eleve;
        g->MatiereClasse = matiereClasse;
        g->NomGroupe = q.FieldByName(QStringLiteral("NOM_GROUPE")).AsString();
        const TField &prof = q.FieldByName(QStringLiteral("PROFESSEUR_ID"));
        g->Professeur = prof.IsNull() || !professeurs ? nullptr : professeurs->FindById(prof.AsInteger());
    }
}

void TGroupeClasses::WriteItem(int index)
{
    const TGroupeClasse *g = GetItem(index);
    TQuery &q = *Query;
    q.FieldByName(QStringLiteral("ELEVE_ID")).SetAsInteger(g->Eleve->ELEVE_ID);
    q.FieldByName(QStringLiteral("CODE_CLASSE")).SetAsString(ClasseCode);
    q.FieldByName(QStringLiteral("IMPLANTATION")).SetAsString(Implantation);
    q.FieldByName(QStringLiteral("MATIERECLASSE_ID")).SetAsInteger(g->MatiereClasse->Id);
    SetFieldText(q.FieldByName(QStringLiteral("NOM_GROUPE")), g->NomGroupe);
    q.FieldByName(QStringLiteral("ANNEE_SCOLAIRE")).SetAsInteger(AnneeScolaire);
    TField &prof = q.FieldByName(QStringLiteral("PROFESSEUR_ID"));
    if (g->Professeur)
        prof.SetAsInteger(g->Professeur->Id);
    else
        prof.Clear();
}

void TGroupeClasses::Verifie(const TGroupeClasse *groupe) const
{
    if (!groupe->Eleve)
        throw EGroupeClasseError(QStringLiteral("Aucun élève n'est précisé pour ce groupe"));
    if (!groupe->MatiereClasse)
        throw EGroupeClasseError(QStringLiteral("Aucune matière n'est précisée pour ce groupe"));
    for (int i = 0; i < Count(); ++i) {
        const TGroupeClasse *autre = GetItem(i);
        if (autre != groupe && autre->Eleve == groupe->Eleve && autre->MatiereClasse == groupe->MatiereClasse)
            throw EGroupeClasseExist(
                QStringLiteral("Cet élève est déjà attribué à un groupe pour cette matière"));
    }
}

TGroupeClasse *TGroupeClasses::Add(TGroupeClasse *groupe)
{
    Verifie(groupe);
    m_retires.Reprend(groupe);
    TDistributor::Add(groupe);
    return groupe;
}

TGroupeClasse *TGroupeClasses::Modifie(TGroupeClasse *groupe)
{
    return Add(groupe);
}

void TGroupeClasses::Delete(TGroupeClasse *groupe)
{
    const bool jamaisEnregistre = groupe->Id == -1 && Items.contains(groupe);
    TDistributor::Delete(groupe);
    if (jamaisEnregistre)
        m_retires.Garde(groupe);
}

TGroupeClasse *TGroupeClasses::FindByEleveMatiere(const TEleve *eleve,
                                                  const TMatiereClasse *matiereClasse) const
{
    for (int i = 0; i < Count(); ++i)
        if (GetItem(i)->Eleve == eleve && GetItem(i)->MatiereClasse == matiereClasse)
            return GetItem(i);
    return nullptr;
}

void TGroupeClasses::GetMatieres(QList<QPair<QString, TMatiere *>> &matieres,
                                 QList<QPair<QString, TMatiere *>> &parents) const
{
    matieres.clear();
    parents.clear();
    QStringList vus;
    for (int i = 0; i < Count(); ++i) {
        const TMatiereClasse *mc = GetItem(i)->MatiereClasse;
        const QString libelle = mc->GetDisplayNameLangue();
        if (vus.contains(libelle))
            continue;
        vus << libelle;
        matieres.append({libelle, mc->Matiere});
        if (mc->Parent)
            parents.append({mc->Parent->GetDisplayNameLangue(), mc->Parent->Matiere});
        else
            parents.append({QString(), nullptr});
    }
}

void TGroupeClasses::GetNomsGroupes(const TMatiere *matiere, const TMatiere *matiereParent,
                                    QStringList &noms) const
{
    noms.clear();
    const TGrilles &grilles = *Ecole->Grilles;
    for (int g = 0; g < grilles.Count(); ++g) {
        TGrille *grille = grilles.GetItem(g);
        if (!grille || grille->ClasseCode != ClasseCode)
            continue;
        const TMatieresClasse *liste = grille->GetMatieresClasse();
        const TMatiereClasse *mc = liste ? MatiereClasseDeGrille(*liste, matiere, matiereParent) : nullptr;
        if (!mc)
            continue;
        for (int i = 0; i < Count(); ++i)
            if (GetItem(i)->MatiereClasse == mc && !noms.contains(GetItem(i)->NomGroupe))
                noms << GetItem(i)->NomGroupe;
    }
}

void TGroupeClasses::GetElevesGroupe(const QString &nomGroupe, const TMatiere *matiere,
                                     QList<TEleve *> &eleves) const
{
    eleves.clear();
    for (int i = 0; i < Count(); ++i) {
        const TGroupeClasse *g = GetItem(i);
        if (g->NomGroupe == nomGroupe && g->MatiereClasse->Matiere == matiere)
            eleves.append(g->Eleve);
    }
}

QString TGroupeClasseProf::GetLibelle() const
{
    return Classe ? Classe->GetLibelle() : NomGroupe;
}
