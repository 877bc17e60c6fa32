#include "kiosks/Class_RepasMachine.h"

#include "core/FieldFlags.h"
#include "core/SqlValues.h"

TRepasMachines::TRepasMachines()
{
    Load();
}

void TRepasMachines::SetSQL()
{
    SelectSQL = QStringLiteral("SELECT * FROM REPAS_MACHINE");
    KeyField = QStringLiteral("REPAS_MACHINE_ID");
    CounterName = QStringLiteral("REPAS_MACHINE");
}

void TRepasMachines::LoadItems()
{
    TQuery &q = *Query;
    while (!q.Eof()) {
        auto *m = new TRepasMachine;
        Items.append(m);
        m->Id = q.FieldByName(QStringLiteral("REPAS_MACHINE_ID")).AsInteger();
        m->ADRESSE_MAC = q.FieldByName(QStringLiteral("ADRESSE_MAC")).AsString();
        m->NOM_MACHINE = q.FieldByName(QStringLiteral("NOM_MACHINE")).AsString();
        m->USER_WINDOWS = q.FieldByName(QStringLiteral("USER_WINDOWS")).AsString();
        m->SURNOM_MACHINE = q.FieldByName(QStringLiteral("SURNOM_MACHINE")).AsString();
        m->TYPE_BORNE = q.FieldByName(QStringLiteral("TYPE_BORNE")).AsInteger();
        m->RESTAURANT_ID = q.FieldByName(QStringLiteral("RESTAURANT_ID")).AsInteger();
        m->FLG_NEW_PERSONNEL = FlagIsOne(q.FieldByName(QStringLiteral("FLG_NEW_PERSONNEL")));
        m->FLG_NEW_ELEVE = FlagIsOne(q.FieldByName(QStringLiteral("FLG_NEW_ELEVE")));
        q.Next();
    }
}

void TRepasMachines::WriteItem(int index)
{
    const TRepasMachine *m = GetMachine(index);
    TQuery &q = *Query;
    SetFieldText(q.FieldByName(QStringLiteral("ADRESSE_MAC")), m->ADRESSE_MAC);
    SetFieldText(q.FieldByName(QStringLiteral("NOM_MACHINE")), m->NOM_MACHINE);
    SetFieldText(q.FieldByName(QStringLiteral("USER_WINDOWS")), m->USER_WINDOWS);
    SetFieldText(q.FieldByName(QStringLiteral("SURNOM_MACHINE")), m->SURNOM_MACHINE);
    q.FieldByName(QStringLiteral("TYPE_BORNE")).SetAsInteger(m->TYPE_BORNE);
    q.FieldByName(QStringLiteral("RESTAURANT_ID")).SetAsInteger(m->RESTAURANT_ID);
    // Kiosk flags are stored 1 or 0.
    q.FieldByName(QStringLiteral("FLG_NEW_PERSONNEL")).SetAsInteger(m->FLG_NEW_PERSONNEL ? 1 : 0);
    q.FieldByName(QStringLiteral("FLG_NEW_ELEVE")).SetAsInteger(m->FLG_NEW_ELEVE ? 1 : 0);
}

TRepasMachine *TRepasMachines::AddMachine(TRepasMachine *machine)
{
    TDistributor::Add(machine);
    return machine;
}

void TRepasMachines::MarqueNouveauPersonnel()
{
    ExigeDroit({.Module = ModuleDroit::Personnel});
    TQueryInternal q;
    q.SetRequestLive(false);
    q.SQL().Add(QStringLiteral("UPDATE REPAS_MACHINE SET FLG_NEW_PERSONNEL = :nFlag"));
    q.ParamByName(QStringLiteral("nFlag")).SetAsInteger(1);
    q.ExecSQL();
    for (int i = 0; i < Count(); ++i)
        GetMachine(i)->FLG_NEW_PERSONNEL = true;
    // Our own change, not another workstation's: the rows are read afresh so
    // that a later save of an item starts from them.
    Query->Close();
    Query->Open();
}
