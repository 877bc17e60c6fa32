#pragma once

#include "core/TBaseClasse.h"
#include "core/base/TDateTime.h"

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <memory>

class TModeleBulletin;

// The report cards' settings: models and class definitions.
inline constexpr TDroitEcriture kDroitReglagesBulletins{.Module = ModuleDroit::Bulletins};

// A period of a report-card model (BULLETIN_MODELE_PERIODE); Id = PERIODENUM.
class TModeleBulletinPeriode : public TBaseObject
{
public:
    QString LIBELLE;
    float COTE_TOTAL = 0;
    float COTE_COMPOR = 0;
    std::uint8_t TYPE_COTE_COMPORT = 0;
    TDateTime DATE_DEBUT;
    TDateTime DATE_FIN;
    int PERIODENUM = 0;
    // OUVERT is not "1": the teachers may not enter grades in the period.
    bool Verrouille = true;
    std::uint8_t TYPE_PERIODE = 0;
    bool FLG_PARENT = false;

    bool IsOuvert() const { return !Verrouille; }
};

class TModeleBulletinPeriodes : public TMasterDetail
{
public:
    explicit TModeleBulletinPeriodes(TModeleBulletin *modele);

    TModeleBulletin *const Modele; // not owned

    TModeleBulletinPeriode *GetItem(int index) const
    {
        return static_cast<TModeleBulletinPeriode *>(Items[index]);
    }
    TModeleBulletinPeriode *FindByNum(int numero) const;
    // The period being encoded: the highest index whose period is open; -1
    // when none is.
    int IndexOfLastOpen() const;
    // Marks the period for the next save; a period with a blank label is
    // neither added nor marked (nullptr).
    TModeleBulletinPeriode *Modifie(TModeleBulletinPeriode *periode);
    // Another period of the model spans this one.
    bool IsPeriodeIncluse(const TModeleBulletinPeriode *periode) const;

    bool Save() override;

protected:
    void SetSQL() override;
    void LoadItems() override;
    void WriteItem(int index) override;
    std::optional<TDroitEcriture> DroitEcriture() const override { return kDroitReglagesBulletins; }

private:
    int m_lectureModele = -1; // the model Id the query reads
};

// A report-card model (BULLETIN_MODELE); Id = MODELEID, a fixed number the
// delivered templates share.
class TModeleBulletin : public TBaseObject
{
public:
    TModeleBulletin();
    ~TModeleBulletin() override;

    QString LIBELLE;
    int TYPE_TOTAL = 0; // read only: the program never writes it
    bool OBSOLETE = false;
    QString APPRECIATIONS;
    bool FLG_FONDAMENTAL = false;

    TModeleBulletinPeriodes *GetPeriodes();
    // The report template (the report engine's format), as stored; empty
    // when LAYOUT is NULL.
    const QByteArray &GetLayout() const { return m_layout; }
    void SetLayout(const QByteArray &layout) { m_layout = layout; }

    // TYPE_PERIODE of the period of that number; 0 without one.
    int GetTypePeriode(int numero);
    bool EstSerie800() const;
    // Moves the periods' dates into the school year (retake periods into
    // the next calendar year) and marks the moved ones for the next save.
    void AligneDatesSurAnnee(int anneeScolaire);

private:
    friend class TModelesBulletins;
    std::unique_ptr<TModeleBulletinPeriodes> m_periodes;
    QByteArray m_layout;
};

// The school's report-card models, in the order of their teaching type and
// label; one per year object (TEcole::GetModelesBulletins).
class TModelesBulletins : public TDistributor
{
public:
    TModelesBulletins();

    TModeleBulletin *GetItem(int index) const { return static_cast<TModeleBulletin *>(Items[index]); }
    TModeleBulletin *FindById(int id) const;
    // Marks the model for the next save; a blank label is neither added nor
    // marked (nullptr).
    TModeleBulletin *Modifie(TModeleBulletin *modele);
    // The 1-based period position open in most primary models (500 to 550,
    // not obsolete); the first on a tie, 0 when none is open.
    int GetPeriodeEnCoursFondamental() const;

    // The models and their periods, in one transaction.
    bool Save() override;

protected:
    void SetSQL() override;
    void LoadItems() override;
    void WriteItem(int index) override;
    void AfterSaveItem(int index) override;
    std::optional<TDroitEcriture> DroitEcriture() const override { return kDroitReglagesBulletins; }
};
