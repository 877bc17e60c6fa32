#include "students/AccesParents.h"

#include "core/Database.h"
#include "core/Droits.h"
#include "core/GlobalRecords.h"
#include "core/SaveTransaction.h"
#include "core/TBaseClasse.h"
#include "core/UserCodes.h"
#include "core/base/Clock.h"
#include "core/base/Collation.h"
#include "core/base/DateRoutines.h"
#include "core/base/Messages.h"
#include "core/base/NumberRoutines.h"
#include "model/school/Classe_Professeurs.h"
#include "model/school/QUIOCLASSE.h"
#include "model/school/SynchronisationPlateforme.h"
#include "model/student/Class_Eleve.h"
#include "model/student/Class_Parents.h"
#include "platform/TQuery.h"

#include <QCollator>
#include <QHash>
#include <QSet>
#include <algorithm>
#include <vector>
#include <memory>

namespace {

// Rows with the same account, pupil and responsable flag as a row of a higher
// identifier; FLG_RESP2 is 1 or NULL, NULL counting as 0.
const QString kAccesDoublonsWhere = QStringLiteral(
    " WHERE EXISTS (SELECT 1 FROM PARENT_ELEVE b WHERE b.PARENT_ID = PARENT_ELEVE.PARENT_ID "
    " AND b.ELEVE_ID = PARENT_ELEVE.ELEVE_ID AND COALESCE(b.FLG_RESP2, 0) = COALESCE(PARENT_ELEVE.FLG_RESP2, 0) "
    " AND b.PARENT_ELEVE_ID > PARENT_ELEVE.PARENT_ELEVE_ID)");

int AccesCompte(const QString &sql, const QList<QPair<QString, QVariant>> &params = {})
{
    TQuery q(DataModule1->DBItm);
    q.SetRequestLive(false);
    q.SQL().Add(sql);
    for (const auto &p : params)
        q.ParamByName(p.first).SetValue(p.second);
    q.Open();
    return q.Eof() ? 0 : q.Fields(0).AsInteger();
}

bool AccesLoginPris(TEcole &ecole, const QString &login)
{
    TParents *parents = ecole.GetParents();
    for (int i = 0; i < parents->Count(); ++i)
        if (parents->GetItem(i)->CODE_LOGIN == login)
            return true;
    TProfesseurs *profs = ecole.GetProfesseurs();
    for (int i = 0; i < profs->Count(); ++i)
        if (profs->GetItem(i)->CODE_LOGIN == login)
            return true;
    // Rows another workstation wrote since the collections were read.
    return AccesCompte(QStringLiteral("SELECT (SELECT COUNT(*) FROM PARENT WHERE CODE_LOGIN = :login) + "
                                      "(SELECT COUNT(*) FROM PROFESSEUR WHERE CODE_LOGIN = :login2)"),
                       {{QStringLiteral("login"), login}, {QStringLiteral("login2"), login}}) > 0;
}

// No pupil with two study rows without exit date in that year.
bool AccesSansDoubleEtudeOuverte(int annee)
{
    return AccesCompte(QStringLiteral("SELECT COUNT(*) FROM (SELECT ELEVE_ID FROM ETUDES WHERE DATE_SORTIE IS NULL "
                                      "AND ANNEE_SCOLAIRE = :annee GROUP BY ELEVE_ID HAVING COUNT(*) > 1) t"),
                       {{QStringLiteral("annee"), annee}}) == 0;
}

bool AccesLienActif(const TParentsEleves &liens, int parentId)
{
    for (int i = 0; i < liens.Count(); ++i) {
        const TParentEleve *l = liens.GetItem(i);
        if (l->PARENT_ID == parentId && l->FLG_STATUT)
            return true;
    }
    return false;
}

int AccesNbLiens(const TParentsEleves &liens, int parentId)
{
    int n = 0;
    for (int i = 0; i < liens.Count(); ++i)
        n += liens.GetItem(i)->PARENT_ID == parentId ? 1 : 0;
    return n;
}

// The pupil's last link to that account.
TParentEleve *AccesLienDuCompte(const TParentsEleves &liens, int eleveId, int parentId)
{
    TParentEleve *trouve = nullptr;
    for (int i = 0; i < liens.Count(); ++i) {
        TParentEleve *l = liens.GetItem(i);
        if (l->ELEVE_ID == eleveId && l->PARENT_ID == parentId)
            trouve = l;
    }
    return trouve;
}

// An unknown birth date is no adult, as on the record.
bool AccesEstMajeur(const TEleve *eleve, TDateTime today)
{
    return !eleve->NAISSANCE_DATE.IsZero() && IsAdult(eleve->NAISSANCE_DATE, today);
}

// Saves both collections in one transaction; `entre` runs between the
// accounts and the links (the new links take their account's identifier).
void AccesSauve(TParents &parents, TParentsEleves &liens, const std::function<void()> &entre = {})
{
    TSaveTransaction tx;
    tx.Track(parents);
    tx.Track(liens);
    if (!parents.Save())
        throw EDistributor(QStringLiteral("Les comptes des parents n'ont pas pu être enregistrés."));
    if (entre)
        entre();
    if (!liens.Save())
        throw EDistributor(QStringLiteral("Les liens des parents n'ont pas pu être enregistrés."));
    tx.Commit();
}

} // namespace

namespace {

// The identifiers of the rows deleted.
QList<int> AccesPurge()
{
    // Opening the window purges; a user who may not change data leaves the
    // twins to the next one who may.
    if (!PeutEcrire())
        return {};
    // The grouping query first: most databases have no twin at all.
    const int groupes = AccesCompte(
        QStringLiteral(" SELECT   COUNT(*) FROM (SELECT COUNT(*) AS nbr_doublon, PARENT_ID, ELEVE_ID, "
                       "COALESCE(FLG_RESP2, 0) AS resp2 FROM PARENT_ELEVE "
                       " GROUP BY PARENT_ID, ELEVE_ID, COALESCE(FLG_RESP2, 0) "
                       " HAVING   COUNT(*) > 1 ) t"));
    QList<int> ids;
    if (groupes == 0)
        return ids;
    TSaveTransaction tx;
    {
        TQuery q(DataModule1->DBItm);
        q.SetRequestLive(false);
        q.SQL().Add(QStringLiteral("SELECT PARENT_ELEVE_ID FROM PARENT_ELEVE") + kAccesDoublonsWhere);
        for (q.Open(); !q.Eof(); q.Next())
            ids << q.Fields(0).AsInteger();
    }
    TQuery del(DataModule1->DBItm);
    del.SQL().Add(QStringLiteral("DELETE FROM PARENT_ELEVE") + kAccesDoublonsWhere);
    del.ExecSQL();
    tx.Commit();
    return ids;
}

} // namespace

int PurgeLiensParentsEnDouble()
{
    return static_cast<int>(AccesPurge().size());
}

QString LoginParentUnique(TEcole &ecole, const QString &nom, const QString &prenom)
{
    QString login = MakeUserCode(nom, prenom);
    if (!AccesLoginPris(ecole, login))
        return login;
    const QString base = login;
    login = base + QStringLiteral("1");
    for (int n = 1; AccesLoginPris(ecole, login); ++n)
        login.replace(QString::number(n), QString::number(n + 1));
    return login;
}

TAccesParents::TAccesParents(TEcole *ecole) : m_ecole(ecole)
{
    const QList<int> purges = AccesPurge();
    if (purges.isEmpty() || !ecole || !ecole->ParentsEleves)
        return;
    // A collection read before keeps no deleted row.
    TParentsEleves *liens = ecole->GetParentsEleves();
    for (int id : purges)
        if (TParentEleve *l = liens->FindById(id)) {
            liens->Remove(l);
            delete l;
        }
    liens->Refresh();
}

TAccesParents::~TAccesParents() = default;

void TAccesParents::SetEcole(TEcole *ecole)
{
    m_ecole = ecole;
}

TParents *TAccesParents::Parents() const
{
    return m_ecole->GetParents();
}

TParentsEleves *TAccesParents::Liens() const
{
    return m_ecole->GetParentsEleves();
}

int TAccesParents::DemandeAnneePlateforme()
{
    m_bloque = false;
    m_anneePlateforme = 0;
    if (std::unique_ptr<TSynchronisationPlateforme> s = CreeSynchronisationPlateforme()) {
        s->InitParam(m_ecole, 1);
        m_anneePlateforme = s->GetAnneeScolairePlateforme();
    }
    return m_anneePlateforme;
}

bool TAccesParents::DansAnneePlateforme() const
{
    return m_anneePlateforme != 0 && m_ecole && m_ecole->AnneeScolaire == m_anneePlateforme;
}

QList<TLigneSansAcces> TAccesParents::SansAcces(bool adultes) const
{
    QList<TEleve *> eleves;
    QSet<int> vus;
    auto retiens = [&](int id) {
        if (vus.contains(id))
            return;
        vus.insert(id);
        if (TEleve *e = m_ecole->GetEleveById(id))
            eleves << e;
    };
    {
        TQuery q(DataModule1->DBItm);
        q.SetRequestLive(false);
        q.SQL().Add(QStringLiteral(" select ELEVE_ID from etudes  where date_sortie is null "
                                   " and eleve_id not in (select eleve_id from parent_eleve) "));
        for (q.Open(); !q.Eof(); q.Next())
            retiens(q.Fields(0).AsInteger());
    }
    const TParentsEleves *liens = Liens();
    for (int i = 0; i < liens->Count(); ++i) {
        const TParentEleve *l = liens->GetItem(i);
        if (!l->FLG_STATUT && !l->FLG_RESP2)
            retiens(l->ELEVE_ID);
    }
    // The first responsable's names of the candidates in one read rather than
    // one address load per pupil (the names the address record gives a minor).
    QHash<int, QPair<QString, QString>> responsables;
    if (!adultes) {
        TQuery q(DataModule1->DBItm);
        q.SetRequestLive(false);
        q.SQL().Add(QStringLiteral(
            "SELECT ELEVE_ID, NOM_RESP, PRENOM_RESP FROM ADRESSE WHERE ELEVE_ID NOT IN (SELECT ELEVE_ID FROM "
            "PARENT_ELEVE) OR ELEVE_ID IN (SELECT ELEVE_ID FROM PARENT_ELEVE WHERE COALESCE(FLG_STATUT, 0) <> 1 "
            "AND COALESCE(FLG_RESP2, 0) = 0)"));
        for (q.Open(); !q.Eof(); q.Next())
            responsables.insert(q.Fields(0).AsInteger(), qMakePair(q.Fields(1).AsString(), q.Fields(2).AsString()));
    }
    const TDateTime today = Clock::Today();
    QList<TLigneSansAcces> lignes;
    for (TEleve *e : eleves) {
        if (e->FlgSortie || AccesEstMajeur(e, today) != adultes)
            continue;
        tAdresseEleve adresse;
        auto r = responsables.constFind(e->ELEVE_ID);
        if (r != responsables.cend()) {
            adresse.NomDestinataire = r->first;
            adresse.PrenomDestinataire = r->second;
        } else {
            adresse = e->GetAdresse();
        }
        TLigneSansAcces l;
        l.Eleve = e;
        l.NomEleve = e->GetNomMajuscule() + QLatin1Char(' ') + e->PRENOM;
        if (e->Classe) {
            l.Classe = e->Classe->GetLibelle();
            l.Implantation = e->Classe->GetLibelleImplantation();
            if (l.Implantation.trimmed().isEmpty())
                l.Implantation = e->Classe->CodeImplantation;
        }
        l.NomParent = adresse.NomDestinataire;
        l.PrenomParent = adresse.PrenomDestinataire;
        lignes << l;
    }
    const QCollator &c = FrenchCollator(Qt::CaseInsensitive);
    std::stable_sort(lignes.begin(), lignes.end(),
                     [&](const TLigneSansAcces &a, const TLigneSansAcces &b) { return c.compare(a.NomEleve, b.NomEleve) < 0; });
    return lignes;
}

QList<TLigneAcces> TAccesParents::Acces(bool adultesSeulement)
{
    const TParents *parents = Parents();
    QHash<int, TParent *> comptes;
    comptes.reserve(parents->Count());
    for (int i = 0; i < parents->Count(); ++i)
        comptes.insert(parents->GetItem(i)->Id, parents->GetItem(i));
    const TDateTime today = Clock::Today();
    const TParentsEleves *liens = Liens();
    const QCollator &c = FrenchCollator(Qt::CaseInsensitive);
    // Sort keys made once per class, pupil and account: the collator's
    // comparisons would otherwise dominate the filling of a large school.
    struct Cle
    {
        QCollatorSortKey classe, eleve, compte;
    };
    QHash<const TClasse *, QPair<QString, QCollatorSortKey>> classes;
    QHash<const TEleve *, QPair<QString, QCollatorSortKey>> noms;
    QHash<const TParent *, QPair<QString, QCollatorSortKey>> nomsComptes;
    QList<TLigneAcces> lignes;
    std::vector<Cle> cles;
    int majeurs = 0;
    for (int i = 0; i < liens->Count(); ++i) {
        const TParentEleve *l = liens->GetItem(i);
        if (!l->FLG_STATUT)
            continue;
        TEleve *e = m_ecole->GetEleveById(l->ELEVE_ID);
        if (!e)
            continue;
        const bool majeur = AccesEstMajeur(e, today);
        majeurs += majeur ? 1 : 0;
        if (adultesSeulement && !majeur)
            continue;
        TParent *compte = comptes.value(l->PARENT_ID);
        if (!compte)
            continue;
        auto cl = classes.find(e->Classe);
        if (cl == classes.end()) {
            const QString libelle = e->Classe ? e->Classe->GetLibelle() : QString();
            cl = classes.insert(e->Classe, qMakePair(libelle, c.sortKey(libelle)));
        }
        auto ne = noms.find(e);
        if (ne == noms.end()) {
            const QString nom = e->GetNomMajuscule() + QLatin1Char(' ') + e->PRENOM;
            ne = noms.insert(e, qMakePair(nom, c.sortKey(nom)));
        }
        auto nc = nomsComptes.find(compte);
        if (nc == nomsComptes.end()) {
            const QString nom = compte->NOM + QLatin1Char(' ') + compte->PRENOM;
            nc = nomsComptes.insert(compte, qMakePair(nom, c.sortKey(nom)));
        }
        TLigneAcces a;
        a.Classe = cl->first;
        a.Eleve = e;
        a.NomEleve = ne->first;
        a.Compte = compte;
        a.NomCompte = nc->first;
        a.Responsable2 = compte->FLG_RESP2;
        lignes << a;
        cles.push_back({cl->second, ne->second, nc->second});
    }
    m_nbMajeurs = majeurs;
    std::vector<int> ordre(lignes.size());
    for (int i = 0; i < int(ordre.size()); ++i)
        ordre[i] = i;
    std::stable_sort(ordre.begin(), ordre.end(), [&](int x, int y) {
        if (int r = cles[x].classe.compare(cles[y].classe))
            return r < 0;
        if (lignes[x].Eleve != lignes[y].Eleve) {
            if (int r = cles[x].eleve.compare(cles[y].eleve))
                return r < 0;
            return lignes[x].Eleve->ELEVE_ID < lignes[y].Eleve->ELEVE_ID;
        }
        return cles[x].compte.compare(cles[y].compte) < 0;
    });
    QList<TLigneAcces> triees;
    triees.reserve(lignes.size());
    for (int i : ordre)
        triees << lignes[i];
    return triees;
}

QList<TLigneSortie> TAccesParents::Sortis() const
{
    const TParents *parents = Parents();
    const TParentsEleves *liens = Liens();
    QHash<int, TParentEleve *> parLien;
    for (int i = 0; i < liens->Count(); ++i)
        parLien.insert(liens->GetItem(i)->Id, liens->GetItem(i));
    std::unique_ptr<TEcole> precedente;
    QList<TLigneSortie> lignes;
    TQuery q(DataModule1->DBItm);
    q.SetRequestLive(false);
    q.SQL().Add(QStringLiteral(" select PARENT_ELEVE_ID, ELEVE_ID from PARENT_ELEVE where ELEVE_ID not in "
                               "(select ELEVE_ID from ETUDES where DATE_SORTIE is null) AND FLG_STATUT=1 "
                               " ORDER BY PARENT_ELEVE_ID"));
    for (q.Open(); !q.Eof(); q.Next()) {
        TParentEleve *lien = parLien.value(q.Fields(0).AsInteger());
        if (!lien)
            continue; // written elsewhere after the collection was read
        TLigneSortie s;
        s.Lien = lien;
        if (const TParent *compte = parents->FindById(lien->PARENT_ID)) {
            s.NomParent = compte->NOM;
            s.PrenomParent = compte->PRENOM;
        }
        if (const TEleve *e = m_ecole->GetEleveById(lien->ELEVE_ID)) {
            s.NomEleve = e->GetNomPrenom();
            if (e->FlgSortie)
                s.Etat = QStringLiteral("Radié");
        } else {
            if (!precedente)
                precedente = std::make_unique<TEcole>(QStringLiteral("0"), GlobalParams.ANNEE - 1, QString(), false,
                                                      TDateTime(), std::nullopt, false);
            if (const TEleve *e = precedente->GetEleveById(lien->ELEVE_ID))
                s.NomEleve = e->GetNomPrenom();
            s.Etat = QStringLiteral("Année précédente");
        }
        lignes << s;
    }
    return lignes;
}

bool TAccesParents::Autorise(bool creation)
{
    if (!DansAnneePlateforme()) {
        ShowWarning(QStringLiteral("Vous êtes en dehors de l'année scolaire en cours"));
        return false;
    }
    if (m_bloque)
        return false;
    if (!AccesSansDoubleEtudeOuverte(GlobalParams.ANNEE + 1)) {
        ShowWarning(creation ? QStringLiteral("Une erreur avec une date de sortie d'un élève à été détecté.\n"
                                              "Veuillez contacter le support quio")
                             : QStringLiteral("Une erreur avec une date de sortie d'un élève à été détécté.\n"
                                              "Veuillez contacter le support quio"));
        m_bloque = true;
        return false;
    }
    return true;
}

bool TAccesParents::Pousse()
{
    std::unique_ptr<TSynchronisationPlateforme> s = CreeSynchronisationPlateforme();
    bool ok = false;
    if (s) {
        s->InitParam(m_ecole, 1);
        ok = s->EnvoieAccesParent({}, nullptr, nullptr);
    }
    m_envoiEchoue = !ok;
    return ok;
}

bool TAccesParents::CreeAcces(const QList<TEleve *> &eleves, const TProgression &progression)
{
    ExigeDroit();
    m_lettres.clear();
    if (eleves.isEmpty())
        return false;
    TParents *parents = Parents();
    TParentsEleves *liens = Liens();
    QList<TParentEleve *> liensChanges;
    QList<TParent *> comptesChanges;
    QList<QPair<TParentEleve *, TParent *>> nouveaux;
    bool suivre = static_cast<bool>(progression);
    const int n = static_cast<int>(eleves.size());
    for (int i = 0; i < n; ++i) {
        TEleve *e = eleves[i];
        TParent *compte = nullptr;
        if (TParentEleve *lien = liens->FindByEleve(e->ELEVE_ID, false)) {
            lien->FLG_STATUT = true;
            liens->Add(lien);
            if (!liensChanges.contains(lien))
                liensChanges << lien;
            compte = parents->FindById(lien->PARENT_ID);
            if (compte) {
                compte->FLG_STATUT = true;
                parents->Add(compte);
                if (!comptesChanges.contains(compte))
                    comptesChanges << compte;
            }
        } else {
            const tAdresseEleve adresse = e->GetAdresse();
            compte = new TParent;
            compte->NOM = adresse.NomDestinataire;
            compte->PRENOM = adresse.PrenomDestinataire;
            compte->CODE_LOGIN = LoginParentUnique(*m_ecole, compte->NOM, compte->PRENOM);
            compte->MOT_PASSE = RandomLetters(8);
            compte->FLG_STATUT = true;
            compte->TYPE_CIVILITE = 0;
            compte->FLG_RESP2 = false;
            parents->Add(compte);
            auto *nouveau = new TParentEleve;
            nouveau->ELEVE_ID = e->ELEVE_ID;
            nouveau->FLG_STATUT = true;
            nouveau->FLG_RESP2 = false;
            liens->Add(nouveau);
            nouveaux << qMakePair(nouveau, compte);
        }
        if (compte && !m_lettres.contains(compte))
            m_lettres << compte;
        if (suivre)
            suivre = progression(e, compte, i, n);
    }

    try {
        AccesSauve(*parents, *liens, [&] {
            for (const auto &p : nouveaux)
                p.first->PARENT_ID = p.second->Id;
        });
    } catch (...) {
        // Nothing was written: the new rows go, the flags come back.
        for (const auto &p : nouveaux) {
            liens->Remove(p.first);
            parents->Remove(p.second);
            delete p.first;
            delete p.second;
        }
        for (TParentEleve *l : liensChanges)
            l->FLG_STATUT = false;
        for (TParent *c : comptesChanges)
            c->FLG_STATUT = AccesLienActif(*liens, c->Id);
        m_lettres.clear();
        throw;
    }
    if (Pousse())
        return true;

    // Refused: every changed or new link closed, every account kept active
    // only through a link that stayed active.
    for (TParentEleve *l : liensChanges) {
        l->FLG_STATUT = false;
        liens->Add(l);
    }
    for (const auto &p : nouveaux) {
        p.first->FLG_STATUT = false;
        liens->Add(p.first);
    }
    for (TParent *c : comptesChanges) {
        c->FLG_STATUT = AccesLienActif(*liens, c->Id);
        parents->Add(c);
    }
    for (const auto &p : nouveaux) {
        p.second->FLG_STATUT = AccesLienActif(*liens, p.second->Id);
        parents->Add(p.second);
    }
    m_lettres.clear();
    AccesSauve(*parents, *liens);
    return false;
}

namespace {
// The flags an operation changes, with their values before it: put back
// backwards, so an item changed twice gets its first value.
struct AccesChangements
{
    TParents &parents;
    TParentsEleves &liens;
    QList<QPair<TParentEleve *, bool>> liensAvant;
    QList<QPair<TParent *, bool>> comptesAvant;

    void Lien(TParentEleve *lien, bool statut)
    {
        liensAvant << qMakePair(lien, lien->FLG_STATUT);
        lien->FLG_STATUT = statut;
        liens.Add(lien);
    }
    void Compte(TParent *compte, bool statut)
    {
        comptesAvant << qMakePair(compte, compte->FLG_STATUT);
        compte->FLG_STATUT = statut;
        parents.Add(compte);
    }
    void Remet()
    {
        for (qsizetype i = liensAvant.size() - 1; i >= 0; --i) {
            liensAvant[i].first->FLG_STATUT = liensAvant[i].second;
            liens.Add(liensAvant[i].first);
        }
        for (qsizetype i = comptesAvant.size() - 1; i >= 0; --i) {
            comptesAvant[i].first->FLG_STATUT = comptesAvant[i].second;
            parents.Add(comptesAvant[i].first);
        }
    }
};

// Saves the changed flags, then pushes; a refused push (or a failed save)
// puts them back, with what `remetAussi` restores.
bool AccesSauveEtPousse(AccesChangements &changements, const std::function<bool()> &pousse,
                        const std::function<void()> &remetAussi = {})
{
    const auto remet = [&] {
        changements.Remet();
        if (remetAussi)
            remetAussi();
    };
    try {
        AccesSauve(changements.parents, changements.liens);
    } catch (...) {
        remet();
        throw;
    }
    if (pousse())
        return true;
    remet();
    AccesSauve(changements.parents, changements.liens);
    return false;
}
} // namespace

bool TAccesParents::SupprimeAcces(const QList<QPair<TEleve *, TParent *>> &lignes)
{
    ExigeDroit();
    TParentsEleves *liens = Liens();
    AccesChangements changements{*Parents(), *liens, {}, {}};
    const int majeursAvant = m_nbMajeurs;
    const TDateTime today = Clock::Today();
    for (qsizetype i = lignes.size() - 1; i >= 0; --i) {
        TEleve *e = lignes[i].first;
        TParent *compte = lignes[i].second;
        if (!e || !compte)
            continue;
        TParentEleve *lien = compte->FLG_RESP2 ? AccesLienDuCompte(*liens, e->ELEVE_ID, compte->Id)
                                               : liens->FindByEleve(e->ELEVE_ID, false);
        if (!lien)
            continue;
        changements.Lien(lien, false);
        changements.Compte(compte, AccesLienActif(*liens, compte->Id));
        if (AccesEstMajeur(e, today))
            --m_nbMajeurs;
    }
    return AccesSauveEtPousse(
        changements, [this] { return Pousse(); }, [&] { m_nbMajeurs = majeursAvant; });
}

bool TAccesParents::SupprimeAccesSortis(const QList<TParentEleve *> &liensSortis)
{
    ExigeDroit();
    TParents *parents = Parents();
    TParentsEleves *liens = Liens();
    AccesChangements changements{*parents, *liens, {}, {}};
    for (TParentEleve *lien : liensSortis) {
        if (!lien)
            continue;
        changements.Lien(lien, false);
        TParent *compte = parents->FindById(lien->PARENT_ID);
        if (compte && AccesNbLiens(*liens, compte->Id) == 1)
            changements.Compte(compte, false);
    }
    return AccesSauveEtPousse(changements, [this] { return Pousse(); });
}

bool TAccesParents::ReinitialiseMotsDePasse(const QList<TParent *> &comptes)
{
    ExigeDroit();
    std::unique_ptr<TSynchronisationPlateforme> s = CreeSynchronisationPlateforme();
    if (!s)
        return false;
    s->InitParam(m_ecole, 1);
    bool tous = true;
    for (const TParent *c : comptes)
        tous = s->EnvoieParents(c, true) && tous;
    return tous;
}
