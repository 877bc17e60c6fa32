#include "model/evaluation/Class_EvaluationsPVE.h"

#include "core/FieldFlags.h"
#include "core/SqlValues.h"
#include "model/school/QUIOCLASSE.h"
#include "model/student/Class_Eleve.h"

#include <algorithm>

// ---------------------------------------------------------------- grid

TEvaluationsPVEGrilles::TEvaluationsPVEGrilles()
{
    Load();
}

void TEvaluationsPVEGrilles::SetSQL()
{
    SelectSQL = QStringLiteral("SELECT * FROM EVALUATION_PVE_OBG");
    KeyField = QStringLiteral("EVALUATION_PVE_OBG_ID");
    CounterName = QStringLiteral("EVALUATION_PVE_OBG");
}

void TEvaluationsPVEGrilles::LoadItems()
{
    while (!Query->Eof()) {
        auto *e = new TEvaluationPVEGrille;
        Items.append(e);
        e->Id = Query->FieldByName(KeyField).AsInteger();
        e->TYPE_ETUDE = Query->FieldByName(QStringLiteral("TYPE_ETUDE")).AsString();
        e->NUM_OPTION = Query->FieldByName(QStringLiteral("NUM_OPTION")).AsString();
        e->ANNEE_ETUDE = Query->FieldByName(QStringLiteral("ANNEE_ETUDE")).AsInteger();
        e->INDICATEUR_ID = Query->FieldByName(QStringLiteral("INDICATEUR_ID")).AsInteger();
        Query->Next();
    }
}

void TEvaluationsPVEGrilles::WriteItem(int index)
{
    const TEvaluationPVEGrille *e = GetItem(index);
    SetFieldText(Query->FieldByName(QStringLiteral("TYPE_ETUDE")), e->TYPE_ETUDE);
    SetFieldText(Query->FieldByName(QStringLiteral("NUM_OPTION")), e->NUM_OPTION);
    Query->FieldByName(QStringLiteral("ANNEE_ETUDE")).SetAsInteger(e->ANNEE_ETUDE);
    Query->FieldByName(QStringLiteral("INDICATEUR_ID")).SetAsInteger(e->INDICATEUR_ID);
}

TEvaluationPVEGrille *TEvaluationsPVEGrilles::Add(TEvaluationPVEGrille *entree)
{
    for (int i = 0; i < Items.size(); ++i) {
        const TEvaluationPVEGrille *e = GetItem(i);
        if (e != entree && e->TYPE_ETUDE == entree->TYPE_ETUDE && e->NUM_OPTION == entree->NUM_OPTION &&
            e->INDICATEUR_ID == entree->INDICATEUR_ID) {
            if (!Items.contains(entree))
                delete entree;
            return nullptr;
        }
    }
    return static_cast<TEvaluationPVEGrille *>(TDistributor::Add(entree));
}

void TEvaluationsPVEGrilles::GetListe(const QString &typeEtude, const QString &option,
                                      QList<TEvaluationPVEGrille *> &liste) const
{
    liste.clear();
    for (int i = 0; i < Items.size(); ++i) {
        TEvaluationPVEGrille *e = GetItem(i);
        if (e->TYPE_ETUDE == typeEtude && e->NUM_OPTION == option)
            liste.append(e);
    }
}

// ---------------------------------------------------------------- UAA reference

TUUAsCriteres::TUUAsCriteres()
{
    Load();
}

void TUUAsCriteres::SetSQL()
{
    SelectSQL = QStringLiteral("SELECT * FROM UAA_CRITERE");
    KeyField = QStringLiteral("UAA_CRITERE_ID");
    CounterName = QStringLiteral("UAA_CRITERE");
}

void TUUAsCriteres::LoadItems()
{
    while (!Query->Eof()) {
        auto *c = new TUAACritere;
        Items.append(c);
        c->Id = Query->FieldByName(KeyField).AsInteger();
        c->LISTE_UAA_ID = Query->FieldByName(QStringLiteral("LISTE_UAA_ID")).AsInteger();
        c->NUMERO = Query->FieldByName(QStringLiteral("NUMERO")).AsInteger();
        c->LIBELLE = Query->FieldByName(QStringLiteral("LIBELLE")).AsString();
        Query->Next();
    }
}

void TUUAsCriteres::WriteItem(int index)
{
    const TUAACritere *c = GetItem(index);
    Query->FieldByName(QStringLiteral("LISTE_UAA_ID")).SetAsInteger(c->LISTE_UAA_ID);
    Query->FieldByName(QStringLiteral("NUMERO")).SetAsInteger(c->NUMERO);
    SetFieldText(Query->FieldByName(QStringLiteral("LIBELLE")), c->LIBELLE);
}

TUAACritere *TUUAsCriteres::FindById(int id) const
{
    return FindItemById<TUAACritere>(Items, id);
}

TUUAsIndicateurs::TUUAsIndicateurs()
{
    Load();
}

void TUUAsIndicateurs::SetSQL()
{
    SelectSQL = QStringLiteral("SELECT * FROM INDICATEUR");
    KeyField = QStringLiteral("INDICATEUR_ID");
    CounterName = QStringLiteral("INDICATEUR");
}

void TUUAsIndicateurs::LoadItems()
{
    while (!Query->Eof()) {
        auto *i = new TIndicateur;
        Items.append(i);
        i->Id = Query->FieldByName(KeyField).AsInteger();
        i->UAA_CRITERE_ID = Query->FieldByName(QStringLiteral("UAA_CRITERE_ID")).AsInteger();
        i->NUMERO = Query->FieldByName(QStringLiteral("NUMERO")).AsString();
        i->LIBELLE = Query->FieldByName(QStringLiteral("LIBELLE")).AsString();
        i->FLG_CUSTOM = FlagIsOne(Query->FieldByName(QStringLiteral("FLG_CUSTOM")));
        Query->Next();
    }
}

void TUUAsIndicateurs::WriteItem(int index)
{
    const TIndicateur *i = GetItem(index);
    Query->FieldByName(QStringLiteral("UAA_CRITERE_ID")).SetAsInteger(i->UAA_CRITERE_ID);
    SetFieldText(Query->FieldByName(QStringLiteral("NUMERO")), i->NUMERO);
    SetFieldText(Query->FieldByName(QStringLiteral("LIBELLE")), i->LIBELLE);
    SetFlagOneOrNull(Query->FieldByName(QStringLiteral("FLG_CUSTOM")), i->FLG_CUSTOM);
}

TIndicateur *TUUAsIndicateurs::FindById(int id) const
{
    return FindItemById<TIndicateur>(Items, id);
}

TListeUAA::TListeUAA() : m_criteres(std::make_unique<TUUAsCriteres>()) {}

TListeUAA::~TListeUAA() = default;

TUUAsIndicateurs *TListeUAA::GetIndicateurs()
{
    if (!m_indicateurs)
        m_indicateurs = std::make_unique<TUUAsIndicateurs>();
    return m_indicateurs.get();
}

// ---------------------------------------------------------------- the year's grid operations

TListeUAA *TEcole::GetListeUAA()
{
    return Cache(TCacheEcole::ListeUAA).GetOrCreate<TListeUAA>([] { return std::make_unique<TListeUAA>(); });
}

TEvaluationsPVEGrilles *TEcole::GetEvaluationsPVEGrilles()
{
    return Cache(TCacheEcole::EvaluationsPVEGrilles).GetOrCreate<TEvaluationsPVEGrilles>([] {
        return std::make_unique<TEvaluationsPVEGrilles>();
    });
}

QString TEcole::GetOrientationPVE(const tEtudeEleve &etude)
{
    switch (etude.TYPE_ENSEIGNEMENT) {
    case 2:
        return QStringLiteral("P");
    case 3:
        return QStringLiteral("TQ");
    case 5:
        if (etude.FlgArticle45)
            return QStringLiteral("ALT45");
        // "TQ" is looked at last: a code holding both is "TQ".
        if (etude.CLASSE_CODE.contains(QLatin1String("TQ")))
            return QStringLiteral("TQ");
        if (etude.CLASSE_CODE.contains(QLatin1Char('P')))
            return QStringLiteral("P");
        return QString();
    default:
        return QString();
    }
}

void TEcole::GetIndicateursPVE(const tEtudeEleve &etude, const TUAACritere *critere,
                               QList<QPair<QString, TIndicateur *>> &liste)
{
    liste.clear();
    const QString orientation = GetOrientationPVE(etude);
    if (orientation.isEmpty() || etude.CODE_OPTION_GRP.isEmpty() || !critere)
        return;
    QList<TEvaluationPVEGrille *> entrees;
    GetEvaluationsPVEGrilles()->GetListe(orientation, etude.CODE_OPTION_GRP, entrees);
    TUUAsIndicateurs *indicateurs = GetListeUAA()->GetIndicateurs();
    for (const TEvaluationPVEGrille *e : entrees) {
        TIndicateur *i = indicateurs->FindById(e->INDICATEUR_ID);
        if (i && i->UAA_CRITERE_ID == critere->Id)
            liste.append({QString::number(e->ANNEE_ETUDE), i});
    }
    std::stable_sort(liste.begin(), liste.end(), [](const auto &a, const auto &b) {
        return QString::compare(a.first, b.first, Qt::CaseInsensitive) < 0;
    });
}

void TEcole::AjouteIndicateursPVE(const tEtudeEleve &etude, const QList<QPair<QString, TIndicateur *>> &liste)
{
    const QString orientation = GetOrientationPVE(etude);
    if (orientation.isEmpty() || etude.CODE_OPTION_GRP.isEmpty())
        return;
    TEvaluationsPVEGrilles *grille = GetEvaluationsPVEGrilles();
    for (const auto &ligne : liste) {
        if (!ligne.second)
            continue;
        bool ok = false;
        const int annee = ligne.first.toInt(&ok);
        auto *e = new TEvaluationPVEGrille;
        e->TYPE_ETUDE = orientation;
        e->NUM_OPTION = etude.CODE_OPTION_GRP;
        e->ANNEE_ETUDE = ok ? annee : 456;
        e->INDICATEUR_ID = ligne.second->Id;
        grille->Add(e);
        grille->Save();
    }
}

void TEcole::SupprimeIndicateurPVE(const tEtudeEleve &etude, const TIndicateur *indicateur)
{
    const QString orientation = GetOrientationPVE(etude);
    if (!indicateur || orientation.isEmpty() || etude.CODE_OPTION_GRP.isEmpty())
        return;
    TEvaluationsPVEGrilles *grille = GetEvaluationsPVEGrilles();
    QList<TEvaluationPVEGrille *> entrees;
    grille->GetListe(orientation, etude.CODE_OPTION_GRP, entrees);
    for (TEvaluationPVEGrille *e : entrees) {
        if (e->INDICATEUR_ID != indicateur->Id)
            continue;
        grille->Delete(e);
        grille->Save();
    }
}

bool TEcole::GetClasseGrillePVE(const TEvaluationPVEGrille *entree, QString &classeCode, QString &grilleCode)
{
    if (!entree)
        return false;
    bool trouve = false;
    PourChaqueEleve([&](TEleve &eleve) {
        if (trouve || !eleve.Classe)
            return;
        const int niveau = eleve.Classe->Niveau;
        const bool niveauOk =
            entree->ANNEE_ETUDE == 456 ? (niveau >= 4 && niveau <= 6) : niveau == entree->ANNEE_ETUDE;
        if (!niveauOk)
            return;
        const tEtudeEleve etude = eleve.GetEtude();
        if (etude.CODE_OPTION_GRP != entree->NUM_OPTION || !etude.CLASSE_CODE.contains(entree->TYPE_ETUDE))
            return;
        classeCode = etude.CLASSE_CODE;
        grilleCode = etude.GRILLE_CODE;
        trouve = true;
    });
    return trouve;
}
