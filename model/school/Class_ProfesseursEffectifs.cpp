#include "model/school/Class_ProfesseursEffectifs.h"

#include "core/GlobalRecords.h"
#include "core/TBaseClasse.h"
#include "model/school/Classe_Matieres.h"
#include "model/school/Classe_Professeurs.h"
#include "model/school/QUIOCLASSE.h"
#include "model/school/SchoolCollation.h"
#include "model/student/Class_Eleve.h"

#include <QSet>

namespace {
struct Valeurs
{
    int professeur = 0;
    int annee = 0;
    int matiere = 0;
    int parent = 0;
};

// Runs the text with those of the four values it names.
void Ouvre(TQuery &q, const QString &sql, const Valeurs &v)
{
    q.Close();
    q.SQL().SetText(sql);
    const std::pair<const char *, int> valeurs[] = {
        {"iProf", v.professeur}, {"iAnnee", v.annee}, {"iMatiere", v.matiere}, {"iParent", v.parent}};
    for (const auto &[nom, valeur] : valeurs)
        if (TParam *p = q.FindParam(QLatin1String(nom)))
            p->SetAsInteger(valeur);
    q.Open();
}

// The pupil's first, second or third language; none for another rank.
QString Langue(TEleve &eleve, int rang)
{
    const tEtudeEleve etude = eleve.GetEtude();
    switch (rang) {
    case 1:
        return etude.CODE_LANGUE;
    case 2:
        return etude.CODE_LANGUE_2;
    case 3:
        return etude.CODE_LANGUE_3;
    default:
        return QString();
    }
}

// The pupils of the list, each once, in the order they came.
class ElevesUniques
{
public:
    explicit ElevesUniques(QList<TEleve *> &eleves) : m_eleves(eleves) {}
    void Ajoute(TEleve *eleve)
    {
        if (!m_vus.contains(eleve)) {
            m_vus.insert(eleve);
            m_eleves.append(eleve);
        }
    }

private:
    QList<TEleve *> &m_eleves;
    QSet<const TEleve *> m_vus;
};

const QString kJointureParent =
    QStringLiteral(" LEFT JOIN MATIERES_CLASSES tab2 ON mc.ROOT_MATIERECLASSE = tab2.MATIERESCLASSEID");
const QString kProfsDesMatieres = QStringLiteral(" FROM MATIERES_CLASSES_PROFS mcp JOIN MATIERES_CLASSES mc "
                                                 "ON mcp.MATIERESCLASSEID = mc.MATIERESCLASSEID");
const QString kElevesDesProfs = QStringLiteral(
    " JOIN MATIERES_CLASSES_PROFS_ELEVES mcpe ON mcp.MATIERESCLASSESPROF_ID = mcpe.MATIERESCLASSESPROF_ID");
} // namespace

TProfesseursEffectifs::TProfesseursEffectifs(TEcole *ecole, TMatieres *matieres)
    : Ecole(ecole), Matieres(matieres), m_query(std::make_unique<TQueryInternal>()),
      m_queryMatieres(std::make_unique<TQueryInternal>())
{
    m_query->SetRequestLive(false);
    m_queryMatieres->SetRequestLive(false);
}

TProfesseursEffectifs::~TProfesseursEffectifs() = default;

void TProfesseursEffectifs::GetListeProfesseurs(QList<QPair<QString, TProfesseur *>> &liste)
{
    liste.clear();
    QStringList requetes;
    if (GlobalParams.BUL_GROUPE) {
        requetes << QStringLiteral("SELECT DISTINCT PROFESSEUR_ID FROM GROUPE_CLASSES WHERE ANNEE_SCOLAIRE = "
                                   ":iAnnee AND PROFESSEUR_ID IS NOT NULL ORDER BY 1");
    } else {
        requetes << QStringLiteral(
                        "SELECT DISTINCT PROFID FROM MATIERES_CLASSES WHERE ANNEESCOLAIRE = :iAnnee "
                        "AND PROFID IS NOT NULL ORDER BY 1")
                 << QStringLiteral("SELECT DISTINCT mcp.PROFESSEUR_ID") + kProfsDesMatieres +
                        QStringLiteral(" WHERE mc.FLG_GROUPE_ENSEIGNANT = 1 AND mc.ANNEESCOLAIRE = :iAnnee "
                                       "ORDER BY 1")
                 << QStringLiteral("SELECT DISTINCT mcp.PROFESSEUR_ID") + kProfsDesMatieres +
                        kElevesDesProfs + QStringLiteral(" WHERE mc.ANNEESCOLAIRE = :iAnnee ORDER BY 1");
    }
    TProfesseurs *professeurs = Ecole->GetProfesseurs();
    QSet<const TProfesseur *> vus;
    TQuery &q = *m_query;
    for (const QString &sql : requetes) {
        Ouvre(q, sql, {0, Ecole->AnneeScolaire});
        for (; !q.Eof(); q.Next()) {
            TProfesseur *p = professeurs->FindById(q.Fields(0).AsInteger());
            if (p && !vus.contains(p)) {
                vus.insert(p);
                liste.append({p->GetFullName(), p});
            }
        }
    }
    q.Close();
    SortLines(liste);
}

void TProfesseursEffectifs::GetMatieresProfesseur(QList<QPair<QString, TMatiere *>> &sujets,
                                                  QList<QList<TEleve *>> &elevesParSujet,
                                                  TProfesseur *professeur,
                                                  QList<QPair<QString, TMatiere *>> &parents)
{
    if (!professeur)
        return;
    sujets.clear();
    parents.clear();
    struct Requete
    {
        QString sql;
        bool chaqueLigne; // else only the labels not met yet
    };
    // A subject without parent class subject comes with the parent 0.
    const QString select =
        QStringLiteral("SELECT DISTINCT mc.MATIEREID, COALESCE(tab2.MATIEREID, 0) AS ROOT_MATIERE");
    const QString ordre = QStringLiteral(" ORDER BY 1, 2");
    std::vector<Requete> requetes;
    if (GlobalParams.BUL_GROUPE) {
        requetes.push_back(
            {select +
                 QStringLiteral(" FROM GROUPE_CLASSES gc JOIN MATIERES_CLASSES mc ON gc.MATIERECLASSE_ID = "
                                "mc.MATIERESCLASSEID") +
                 kJointureParent +
                 QStringLiteral(" WHERE gc.PROFESSEUR_ID = :iProf AND gc.ANNEE_SCOLAIRE = :iAnnee") + ordre,
             true});
    } else {
        requetes.push_back({select + QStringLiteral(" FROM MATIERES_CLASSES mc") + kJointureParent +
                                QStringLiteral(" WHERE mc.PROFID = :iProf AND mc.ANNEESCOLAIRE = :iAnnee") +
                                ordre,
                            true});
        requetes.push_back(
            {select + kProfsDesMatieres + kJointureParent +
                 QStringLiteral(" WHERE mcp.PROFESSEUR_ID = :iProf AND mc.FLG_GROUPE_ENSEIGNANT = 1 "
                                "AND mc.ANNEESCOLAIRE = :iAnnee AND mc.PROFID IS NULL") +
                 ordre,
             false});
        requetes.push_back(
            {select + kProfsDesMatieres + kElevesDesProfs + kJointureParent +
                 QStringLiteral(" WHERE mcp.PROFESSEUR_ID = :iProf AND mc.ANNEESCOLAIRE = :iAnnee "
                                "AND mc.PROFID IS NULL") +
                 ordre,
             false});
    }
    TQuery &q = *m_queryMatieres;
    for (const Requete &r : requetes) {
        Ouvre(q, r.sql, {professeur->Id, Ecole->AnneeScolaire});
        for (; !q.Eof(); q.Next()) {
            TMatiere *matiere = Matieres->FindById(q.Fields(0).AsInteger());
            if (!matiere)
                continue;
            const int parentId = q.Fields(1).AsInteger();
            TMatiere *parent = parentId != 0 ? Matieres->FindById(parentId) : nullptr;
            const QString libelle =
                parent ? parent->LIBELLE_OFFICIEL + QStringLiteral(" : ") + matiere->LIBELLE_OFFICIEL
                       : matiere->LIBELLE_OFFICIEL;
            const QPair<QString, TMatiere *> entreeParent{libelle, parent ? parent : matiere};
            if (!parents.contains(entreeParent))
                parents.append(entreeParent);
            const bool dejaVu = std::any_of(sujets.cbegin(), sujets.cend(),
                                            [&](const auto &s) { return s.first == libelle; });
            if (r.chaqueLigne || !dejaVu) {
                sujets.append({libelle, matiere});
                elevesParSujet.append(QList<TEleve *>());
                GetElevesMatiere(elevesParSujet.last(), professeur, matiere, parent);
            }
        }
    }
    q.Close();
}

void TProfesseursEffectifs::GetElevesMatiere(QList<TEleve *> &eleves, TProfesseur *professeur,
                                             TMatiere *matiere, TMatiere *matiereParent)
{
    eleves.clear();
    if (!professeur || !matiere)
        return;
    if (GlobalParams.BUL_GROUPE)
        ElevesParGroupes(eleves, *professeur, *matiere, matiereParent);
    else
        ElevesParMatieresClasses(eleves, *professeur, *matiere, matiereParent);
    m_query->Close();
}

void TProfesseursEffectifs::ElevesParGroupes(QList<TEleve *> &eleves, const TProfesseur &professeur,
                                             const TMatiere &matiere, const TMatiere *parent)
{
    // The class subject must be one of the pupil's grid: its class code,
    // grid code and year are the pupil's.
    TQuery &q = *m_query;
    Ouvre(q,
          QStringLiteral(
              "SELECT gc.ELEVE_ID, mc.CODEETUDE, mc.CODEGRILLE, mc.ANNEESCOLAIRE FROM GROUPE_CLASSES gc "
              "JOIN MATIERES_CLASSES mc ON gc.MATIERECLASSE_ID = mc.MATIERESCLASSEID WHERE "
              "gc.PROFESSEUR_ID = :iProf AND gc.ANNEE_SCOLAIRE = :iAnnee AND mc.MATIEREID = :iMatiere "
              "ORDER BY gc.GROUPE_CLASSE_ID"),
          {professeur.Id, Ecole->AnneeScolaire, matiere.Id});
    const bool parLangue = parent && parent->TYPE_MATIERE == kMatiereLangue;
    ElevesUniques ajoutes(eleves);
    for (; !q.Eof(); q.Next()) {
        TEleve *eleve = Ecole->GetEleveById(q.Fields(0).AsInteger());
        if (!eleve || eleve->FlgSortie || eleve->CLASSE_CODE != q.Fields(1).AsString() ||
            eleve->GRILLE_CODE != q.Fields(2).AsString() || q.Fields(3).AsInteger() != Ecole->AnneeScolaire)
            continue;
        if (parLangue && Langue(*eleve, parent->TYPE_SOUSMATIERE) != matiere.CODE_LIEN)
            continue;
        ajoutes.Ajoute(eleve);
    }
}

void TProfesseursEffectifs::ElevesParMatieresClasses(QList<TEleve *> &eleves, const TProfesseur &professeur,
                                                     const TMatiere &matiere, const TMatiere *parent)
{
    // With a parent, only the class subjects under that parent subject count.
    const QString jointureParent =
        parent
            ? QStringLiteral(" JOIN MATIERES_CLASSES tab2 ON mc.ROOT_MATIERECLASSE = tab2.MATIERESCLASSEID")
            : QString();
    const QString commun = QStringLiteral(" AND mc.ANNEESCOLAIRE = :iAnnee AND mc.MATIEREID = :iMatiere") +
                           (parent ? QStringLiteral(" AND tab2.MATIEREID = :iParent") : QString());
    const QString classesGrilles = QStringLiteral("SELECT DISTINCT mc.CODEETUDE, mc.CODEGRILLE");
    const QString parClasse[] = {
        classesGrilles + QStringLiteral(" FROM MATIERES_CLASSES mc") + jointureParent +
            QStringLiteral(" WHERE mc.PROFID = :iProf") + commun + QStringLiteral(" ORDER BY 1, 2"),
        classesGrilles + kProfsDesMatieres + jointureParent +
            QStringLiteral(
                " WHERE mcp.PROFESSEUR_ID = :iProf AND mc.FLG_GROUPE_ENSEIGNANT = 1 AND mc.PROFID IS NULL") +
            commun + QStringLiteral(" ORDER BY 1, 2"),
    };
    const QString parEleve = QStringLiteral("SELECT DISTINCT mcpe.ELEVE_ID, mc.CODEETUDE, mc.CODEGRILLE") +
                             kProfsDesMatieres + kElevesDesProfs + jointureParent +
                             QStringLiteral(" WHERE mcp.PROFESSEUR_ID = :iProf AND mc.PROFID IS NULL") +
                             commun + QStringLiteral(" ORDER BY 2, 3, 1");
    const Valeurs valeurs{professeur.Id, Ecole->AnneeScolaire, matiere.Id, parent ? parent->Id : 0};

    TQuery &q = *m_query;
    ElevesUniques ajoutes(eleves);
    for (const QString &sql : parClasse) {
        Ouvre(q, sql, valeurs);
        for (; !q.Eof(); q.Next()) {
            QList<TEleve *> grille;
            Ecole->GetElevesClasseGrille(grille, q.Fields(0).AsString(), q.Fields(1).AsString(), true);
            for (TEleve *e : grille)
                ajoutes.Ajoute(e);
        }
    }
    Ouvre(q, parEleve, valeurs);
    for (; !q.Eof(); q.Next()) {
        TEleve *eleve = Ecole->GetEleveById(q.Fields(0).AsInteger());
        if (eleve && !eleve->FlgSortie && eleve->CLASSE_CODE == q.Fields(1).AsString() &&
            eleve->GRILLE_CODE.compare(q.Fields(2).AsString(), Qt::CaseInsensitive) == 0)
            ajoutes.Ajoute(eleve);
    }

    // The variants of a course: by sex, by language, by philosophical choice.
    const int rangLangue = parent ? parent->TYPE_SOUSMATIERE : 0;
    for (int i = static_cast<int>(eleves.size()) - 1; i >= 0; --i) {
        TEleve &e = *eleves[i];
        bool retire = false;
        if (matiere.TYPE_MATIERE == kMatiereFillesGarcons && !matiere.CODE_LIEN.isEmpty())
            retire = e.GetInfo().SEXE_TYPE != matiere.CODE_LIEN;
        else if (matiere.TYPE_MATIERE == kMatiereLangue && rangLangue >= 1 && rangLangue <= 3)
            retire = Langue(e, rangLangue) != matiere.CODE_LIEN;
        else if (matiere.TYPE_MATIERE == kMatiereReligion && !matiere.CODE_LIEN.isEmpty())
            retire = e.GetEtude().CODE_RELIGION != matiere.CODE_LIEN;
        if (retire)
            eleves.removeAt(i);
    }
}

void TProfesseursEffectifs::GetClassesMatiere(QList<TClasse *> &classes, TProfesseur *professeur,
                                              TMatiere *matiere, TMatiere *matiereParent)
{
    QList<TEleve *> eleves;
    GetElevesMatiere(eleves, professeur, matiere, matiereParent);
    Ecole->GetClassesDesEleves(eleves, classes);
}

void TProfesseursEffectifs::GetElevesClasse(QList<TEleve *> &eleves, const QList<TEleve *> &elevesMatiere,
                                            const TClasse *classe)
{
    for (TEleve *e : elevesMatiere)
        if (e->Classe == classe)
            eleves.append(e);
}
