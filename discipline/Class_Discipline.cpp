#include "discipline/Class_Discipline.h"

#include "core/FieldFlags.h"
#include "core/base/TextRoutines.h"
#include "model/school/QUIOCLASSE.h"
#include "model/student/Class_Eleve.h"

TFaitDiscipline::TFaitDiscipline() = default;
TFaitDiscipline::~TFaitDiscipline() = default;

QString TFaitDiscipline::GetResume() const
{
    return IsBlank(Resume) ? ResumeDefaut : Resume;
}

QString TFaitDiscipline::GetDetail() const
{
    return IsBlank(Detail) ? DetailDefaut : Detail;
}

void TFaitDiscipline::ChargeSanctions()
{
    if (m_sanctions)
        return;
    m_sanctions.emplace();
    if (Id < 1)
        return;
    TQueryInternal q;
    q.SetRequestLive(false);
    // Equal levels by identifier: both servers give the same first sanction.
    q.SQL().Add(QStringLiteral("SELECT * FROM SANCTION_DISCIPLINE WHERE FAIT_ID = :iFait "
                               "ORDER BY AGRAV_LVL DESC, SANCTION_ID"));
    q.ParamByName(QStringLiteral("iFait")).SetAsInteger(Id);
    q.Open();
    auto field = [&q](const char *c) -> TField & { return q.FieldByName(QLatin1String(c)); };
    for (q.First(); !q.Eof(); q.Next()) {
        auto s = std::make_unique<TSanction>();
        s->Id = field("SANCTION_ID").AsInteger();
        s->Libelle = field("TYPE").AsString();
        s->Lieu = field("LIEU").AsString();
        s->Travail = field("TRAVAIL").AsString();
        s->Realise = FlagIsOne(field("REALISE"));
        s->DateCourrier = field("DATECOURIER").AsDateTime();
        s->NiveauReport = field("AGRAV_LVL").AsInteger();
        m_sanctions->push_back(std::move(s));
    }
}

TSanction *TFaitDiscipline::GetSanction()
{
    ChargeSanctions();
    return m_sanctions->empty() ? nullptr : m_sanctions->front().get();
}

int TFaitDiscipline::NbSanctions()
{
    ChargeSanctions();
    return static_cast<int>(m_sanctions->size());
}

TRegistreDiscipline::TRegistreDiscipline(int eleveId, TDateTime premierJour, TDateTime dernierJour)
    : m_eleveId(eleveId)
{
    TQueryInternal q;
    q.SetRequestLive(false);
    q.SQL().Add(QStringLiteral("SELECT * FROM FAIT_DISCIPLINE WHERE ELEVE_ID = :iEleve "
                               "AND DATE_FAIT >= :dPremier AND DATE_FAIT < :dApresDernier"));
    q.SQL().Add(QStringLiteral("ORDER BY DATE_FAIT DESC, CASE WHEN HEURE IS NULL THEN 1 ELSE 0 END, HEURE DESC, "
                               "FAIT_ID DESC"));
    q.ParamByName(QStringLiteral("iEleve")).SetAsInteger(eleveId);
    q.ParamByName(QStringLiteral("dPremier")).SetAsDateTime(DateOnly(premierJour));
    q.ParamByName(QStringLiteral("dApresDernier")).SetAsDateTime(DateOnly(dernierJour) + 1);
    q.Open();
    auto field = [&q](const char *c) -> TField & { return q.FieldByName(QLatin1String(c)); };
    auto text = [&field](const char *c) { return field(c).AsString(); };
    for (q.First(); !q.Eof(); q.Next()) {
        auto f = std::make_unique<TFaitDiscipline>();
        f->Id = field("FAIT_ID").AsInteger();
        f->EleveID = field("ELEVE_ID").AsInteger();
        f->DateFait = field("DATE_FAIT").AsDateTime();
        f->HeureFait = field("HEURE").AsDateTime();
        f->ValidProvi = field("VALIDATION_PROVISEUR").AsDateTime();
        f->ProfID = field("PROF_ID").AsInteger();
        f->NomProfesseur = text("NOM_PROFESSEUR");
        f->Local = text("LOCAL");
        f->Document = text("DOCUMENT");
        f->NumDocument = text("NUM_DOCUMENT");
        f->Cours = text("COURS");
        f->TravailPropose = text("TRAVAIL_PROPOSE");
        f->SanctionProposee = text("SANCTION_PROPOSEE");
        f->TypeFait = field("TYPE_FAIT").AsInteger();
        f->TypeRapport = field("TYPE_RAPPORT").AsInteger();
        f->IdLmv = field("ID_LMV").AsInteger();
        f->CodeUser = text("CODE_USER");
        f->ResumeDefaut = text("RESUME_FAIT");
        f->DetailDefaut = text("DETAIL_FAIT");
        f->Resume = text("RESUMES");
        f->Detail = text("DETAILS");
        m_faits.push_back(std::move(f));
    }
}

TRegistreDiscipline::~TRegistreDiscipline() = default;

TRegistreDiscipline *TEleve::GetRegistreDiscipline()
{
    return Cache.Slot(TCacheEleve::RegistreDiscipline).GetOrCreate<TRegistreDiscipline>([this] {
        if (!Ecole)
            throw Exception(QStringLiteral("Le registre disciplinaire de l'élève %1 demande son année scolaire.")
                                .arg(ELEVE_ID));
        return std::make_unique<TRegistreDiscipline>(ELEVE_ID, Ecole->GetDateDebutAnnee(), Ecole->GetDateFinAnnee());
    });
}
