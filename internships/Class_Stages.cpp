#include "internships/Class_Stages.h"

#include "core/FieldFlags.h"
#include "core/SqlValues.h"
#include "core/base/DateRoutines.h"
#include "model/student/Class_Eleve.h"
#include "platform/TQuery.h"

#include <QHash>

namespace {
// Beside the internship grades in the pupil's internship group, freed with
// them by ReleaseStagesEpreuves.
constexpr int kSlotStages = 1;
// Pupils read by one statement of the preload.
constexpr int kStagesParLecture = 256;

QString StagesCol(const char *name)
{
    return QString::fromLatin1(name);
}

TDateTime DateStage(TField &field)
{
    return field.IsNull() ? TDateTime() : field.AsDateTime();
}
} // namespace

// ---------------------------------------------------------------- employers

TEmployeurs::TEmployeurs()
{
    Load();
}

void TEmployeurs::SetSQL()
{
    SelectSQL = QStringLiteral("SELECT * FROM EMPLOYEURS ORDER BY NOM");
    KeyField = QStringLiteral("EMPLOYEUR_ID");
    CounterName = QStringLiteral("EMPLOYEURS");
}

void TEmployeurs::LoadItems()
{
    while (!Query->Eof()) {
        auto *e = new TEmployeur;
        Items.append(e);
        e->Id = Query->FieldByName(KeyField).AsInteger();
        e->NOM = Query->FieldByName(StagesCol("NOM")).AsString();
        Query->Next();
    }
}

void TEmployeurs::WriteItem(int index)
{
    SetFieldText(Query->FieldByName(StagesCol("NOM")), GetItem(index)->NOM);
}

TEmployeur *TEmployeurs::FindById(int id) const
{
    return FindItemById<TEmployeur>(Items, id);
}

// ---------------------------------------------------------------- internships

QString TStage::GetDateRuptureTexte() const
{
    return IsRompu() ? FormatDateShort(DATE_RUPTURE) : QString();
}

TStages::TStages(int eleveId, std::shared_ptr<const TEmployeurs> employeurs)
    : EleveId(eleveId), m_employeurs(std::move(employeurs))
{
    Load();
}

TStages::TStages(TPrecharge, int eleveId, std::shared_ptr<const TEmployeurs> employeurs)
    : TDistributor(true), EleveId(eleveId), m_employeurs(std::move(employeurs))
{
}

void TStages::SetSQL()
{
    SelectSQL =
        QStringLiteral("SELECT * FROM STAGE WHERE ELEVE_ID = :iEleve ORDER BY DATE_DEBUT DESC, STAGE_ID");
    KeyField = QStringLiteral("STAGE_ID");
    CounterName = QStringLiteral("STAGE");
    Query->SQL().SetText(SelectSQL);
    Query->ParamByName(QStringLiteral("iEleve")).SetAsInteger(EleveId);
}

void TStages::AjouteLigne(TQuery &q)
{
    const TEmployeur *employeur =
        m_employeurs ? m_employeurs->FindById(q.FieldByName(StagesCol("EMPLOYEUR_ID")).AsInteger()) : nullptr;
    if (!employeur)
        return;
    auto *s = new TStage;
    Items.append(s);
    s->Id = q.FieldByName(StagesCol("STAGE_ID")).AsInteger();
    s->ELEVE_ID = q.FieldByName(StagesCol("ELEVE_ID")).AsInteger();
    s->ANNEE_SCOLAIRE = q.FieldByName(StagesCol("ANNEE_SCOLAIRE")).AsInteger();
    s->EMPLOYEUR_ID = employeur->Id;
    s->Employeur = employeur;
    s->DATE_DEBUT = DateStage(q.FieldByName(StagesCol("DATE_DEBUT")));
    s->DATE_FIN = DateStage(q.FieldByName(StagesCol("DATE_FIN")));
    s->DATE_RUPTURE = DateStage(q.FieldByName(StagesCol("DATE_RUPTURE")));
    s->COMMENTAIRE_RUPTURE = q.FieldByName(StagesCol("COMMENTAIRE_RUPTURE")).AsString();
}

void TStages::LoadItems()
{
    while (!Query->Eof()) {
        AjouteLigne(*Query);
        Query->Next();
    }
}

void TStages::WriteItem(int index)
{
    const TStage *s = GetItem(index);
    Query->FieldByName(StagesCol("ELEVE_ID")).SetAsInteger(EleveId);
    Query->FieldByName(StagesCol("ANNEE_SCOLAIRE")).SetAsInteger(s->ANNEE_SCOLAIRE);
    Query->FieldByName(StagesCol("EMPLOYEUR_ID"))
        .SetAsInteger(s->Employeur ? s->Employeur->Id : s->EMPLOYEUR_ID);
    Query->FieldByName(StagesCol("DATE_DEBUT")).SetAsDateTime(s->DATE_DEBUT);
    Query->FieldByName(StagesCol("DATE_FIN")).SetAsDateTime(s->DATE_FIN);
    if (s->IsRompu())
        Query->FieldByName(StagesCol("DATE_RUPTURE")).SetAsDateTime(s->DATE_RUPTURE);
    else
        Query->FieldByName(StagesCol("DATE_RUPTURE")).Clear();
    SetFieldText(Query->FieldByName(StagesCol("COMMENTAIRE_RUPTURE")), s->COMMENTAIRE_RUPTURE);
}

TStage *TStages::FindById(int id) const
{
    return FindItemById<TStage>(Items, id);
}

void TStages::Precharge(const QList<TEleve *> &eleves)
{
    QList<TEleve *> aLire;
    for (TEleve *e : eleves)
        if (e && e->Cache.Slot(TCacheEleve::EvaluationsStages, kSlotStages).IsEmpty() && !aLire.contains(e))
            aLire << e;
    if (aLire.isEmpty())
        return;
    const auto employeurs = std::make_shared<const TEmployeurs>();
    static const TListeEntiersSql places(QStringLiteral("e"), kStagesParLecture);
    for (qsizetype debut = 0; debut < aLire.size(); debut += kStagesParLecture) {
        const QList<TEleve *> lot = aLire.mid(debut, kStagesParLecture);
        QHash<int, TStages *> parEleve;
        for (TEleve *e : lot)
            parEleve.insert(e->ELEVE_ID, e->Cache.Slot(TCacheEleve::EvaluationsStages, kSlotStages)
                                             .Put(std::unique_ptr<TStages>(
                                                 new TStages(TPrecharge{}, e->ELEVE_ID, employeurs))));
        TQueryInternal q;
        q.SetRequestLive(false);
        q.SQL().Add(QStringLiteral("SELECT * FROM STAGE WHERE ELEVE_ID IN (") + places.Places() +
                    QStringLiteral(") ORDER BY ELEVE_ID, DATE_DEBUT DESC, STAGE_ID"));
        places.Lie(q, lot.size(), [&lot](int i) { return lot[i]->ELEVE_ID; });
        q.Open();
        while (!q.Eof()) {
            if (TStages *stages = parEleve.value(q.FieldByName(StagesCol("ELEVE_ID")).AsInteger()))
                stages->AjouteLigne(q);
            q.Next();
        }
    }
}

// ---------------------------------------------------------------- the pupil's list

TStages *TEleve::GetStages()
{
    return Cache.Slot(TCacheEleve::EvaluationsStages, kSlotStages).GetOrCreate<TStages>([this] {
        return std::make_unique<TStages>(ELEVE_ID, std::make_shared<const TEmployeurs>());
    });
}

void TEleve::ReleaseStages()
{
    Cache.Slot(TCacheEleve::EvaluationsStages, kSlotStages).Release();
}
